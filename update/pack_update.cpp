#include "update/pack_update.h"

#include "platform/files/files.h"
#include "update/installer.h"
#include "update/version_file.h"

namespace kv {

void CheckPackUpdate(LauncherState& state, MainWindowPort& window) {
  // Deliberate: the versions carry over between checks, a file with no line keeps the former
  // value, pinned by PackUpdate.VersionsCarryOverBetweenChecks
  const VersionFetch fetch = FetchVersionFile(window, "/client/aktualizacePack.txt",
                                              "aktualizacePack.txt", state.PackRemoteVersion);
  if (fetch == VersionFetch::Closing) return;
  if (fetch == VersionFetch::Failed) {
    window.SetStatus(A("Chyba při zjišťování nové verze Packu"));
    return;
  }
  // GameFolder ends with a backslash; nothing is added between the parts.
  const WinPath installed = WinPath(state.GameFolder) + "Interface\\AddOns\\" + "KvR.txt";
  if (!FileExists(installed)) {
    OfferPackUpdate(state, window);
    return;
  }
  ReadLastLine(installed, state.PackLocalVersion);
  if (CompareVersionText(state.PackRemoteVersion, state.PackLocalVersion) <= 0)
    window.SetStatus(A("Nyní není žádná nová aktualizace Packu. Verze ") + state.PackRemoteVersion +
                     A(" je nejnovější."));
  else
    OfferPackUpdate(state, window);
}

void OfferPackUpdate(LauncherState& state, MainWindowPort& window) {
  if (!window.Confirm(A("Chcete aktualizovat Pack? Verze ke stáhnutí: ") + state.PackRemoteVersion))
    return;
  // The launcher stays open after starting the pack installer.
  FetchAndStartInstaller(window, "/client/KvRClientPack.exe", "aktualizacePack.exe",
                         state.PackRemoteVersion);
}

}  // namespace kv
