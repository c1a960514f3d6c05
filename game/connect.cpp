#include "game/connect.h"

#include "core/constants.h"
#include "game/realmlist.h"
#include "game/realmlist_check.h"
#include "platform/desktop/shell.h"
#include "platform/errors.h"
#include "platform/files/files.h"

namespace kv {

namespace {

// A template copy in progress owns the realmlist files; a command arriving meanwhile
// (window messages are processed between its blocks) is turned away.
bool RefusedWhileCopying(MainWindowPort& window) {
  if (!RealmlistCopyRunning()) return false;
  window.SetStatus(RealmlistBusyText());
  return true;
}

// With no game folder the realmlist files' bare names would land in whatever folder the
// launcher was started from, where no game is: nothing is written or started.
bool RefusedWithoutGameFolder(const LauncherState& state, MainWindowPort& window) {
  if (!state.GameFolder.empty()) return false;
  window.ShowMessage(NoGameFolderText());
  return true;
}

}  // namespace

AnsiString NoGameFolderText() { return A("Není vybrána složka hry. Vyberte ji v Nastavení (F2)."); }

void ConnectToKelvarra(const LauncherState& state, MainWindowPort& window) {
  if (RefusedWhileCopying(window) || RefusedWithoutGameFolder(state, window)) return;
  const WinPath gameFolder(state.GameFolder);
  WriteRealmlistFiles(gameFolder, ProjectHost);
  // A game Wine cannot start is told, and then the launcher stays open.
  OpenGame(gameFolder / "wow.exe");
  if (state.CloseAfterLaunch) window.CloseMain();
}

void SetRealmlistToKelvarra(const LauncherState& state, MainWindowPort& window) {
  if (RefusedWhileCopying(window) || RefusedWithoutGameFolder(state, window)) return;
  const WinPath gameFolder(state.GameFolder);
  if (!FileExists(gameFolder / "realmlist.wtf")) {
    window.SetStatus(A("Soubor realmlist.wtf nebyl nalezen"));
    return;
  }
  WriteRealmlistFiles(gameFolder, ProjectHost);
  window.SetStatus(A("Realmlist byl přepsán na server Kelvarra."));
}

void ConnectServer(const TServerEntry& entry) {
  // No window to report on here: the refusal goes to the error box.
  if (RealmlistCopyRunning()) throw Exception(RealmlistBusyText());
  const WinPath program(entry.File);
  WriteRealmlistFiles(ExeFolder(program), entry.Server);
  OpenGame(program);
}

}  // namespace kv
