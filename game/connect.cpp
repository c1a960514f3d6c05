#include "game/connect.h"

#include "core/constants.h"
#include "game/realmlist.h"
#include "game/realmlist_check.h"
#include "platform/errors.h"
#include "platform/files/files.h"
#include "platform/desktop/shell.h"

namespace kv {

namespace {

// A template copy in progress owns the realmlist files; a command arriving meanwhile
// (window messages are processed between its blocks) is turned away.
bool RefusedWhileCopying(MainWindowPort& window) {
  if (!RealmlistCopyRunning()) return false;
  window.SetStatus(RealmlistBusyText());
  return true;
}

}  // namespace

void ConnectToKelvarra(const LauncherState& state, MainWindowPort& window) {
  if (RefusedWhileCopying(window)) return;
  const WinPath gameFolder(state.GameFolder);
  WriteRealmlistFiles(gameFolder, ProjectHost);
  // A game Wine cannot start is told, and then the launcher stays open.
  OpenGame(gameFolder / "wow.exe");
  if (state.CloseAfterLaunch) window.CloseMain();
}

void SetRealmlistToKelvarra(const LauncherState& state, MainWindowPort& window) {
  if (RefusedWhileCopying(window)) return;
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
