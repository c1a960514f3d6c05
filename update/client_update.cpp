#include "update/client_update.h"

#include "core/constants.h"
#include "platform/files/temp_folder.h"
#include "update/installer.h"
#include "update/pack_update.h"
#include "update/version_file.h"

namespace kv {
namespace {

constexpr const char* kVersionUrlPath = "/client/aktualizace.txt";
constexpr const char* kVersionTempName = "aktualizace.txt";
constexpr const char* kInstallerUrlPath = "/client/aktualizace.exe";
constexpr const char* kInstallerName = "aktualizace.exe";

}  // namespace

void CheckClientUpdateOnRequest(LauncherState& /*state*/, MainWindowPort& window) {
  AnsiString published;
  const VersionFetch fetch = FetchVersionFile(window, kVersionUrlPath, kVersionTempName, published);
  if (fetch == VersionFetch::Closing) return;
  if (fetch == VersionFetch::Failed) {
    window.SetStatus(A("Chyba při zjišťování nové verze"));
    return;
  }
  if (CompareVersionText(published, ClientVersion) <= 0) {
    window.ShowMessage(A("Nyní není žádná nová aktualizace. Verze ") + published +
                       A(" je nejnovější."));
    return;
  }
  if (!window.Confirm(A("Chcete aktualizovat clienta? vaše verze ") + ClientVersion +
                      A(" verze ke stáhnutí ") + published))
    return;
  // The manual check keeps the installer in the temporary folder.
  if (FetchAndStartInstaller(window, kInstallerUrlPath, GetTempFolder() + kInstallerName,
                             published) == InstallerOutcome::Started)
    window.CloseMain();
}

void CheckClientUpdate(LauncherState& state, MainWindowPort& window) {
  AnsiString published;
  // Deliberate: a failed fetch goes on and compares an empty version, which asks nothing, and
  // the pack check still runs, pinned by ClientUpdate.PublishedVersionsInBothChecks
  const VersionFetch fetch = FetchVersionFile(window, kVersionUrlPath, kVersionTempName, published);
  // The window is being closed: nothing more is asked or fetched.
  if (fetch == VersionFetch::Closing) return;
  if (fetch == VersionFetch::Failed) window.SetStatus(A("Chyba při zjišťování nové verze"));

  const int order = CompareVersionText(published, ClientVersion);
  if (order == 0) {
    // Deliberate: "clieta" for "clienta", pinned by ClientUpdate.PublishedVersionsInBothChecks
    window.SetStatus(A("Máte nejnovější verzi clieta"));
  } else if (order > 0 && window.Confirm(A("Byla nalezena nová verze (") + published +
                                         A(") chcete aktualizovat?"))) {
    // Deliberate: the automatic check saves the installer in the current directory, pinned by
    // ClientUpdate.AutomaticYesStartsFromTheCurrentDirectoryThenRunsThePackCheck
    const InstallerOutcome outcome =
        FetchAndStartInstaller(window, kInstallerUrlPath, WinPath(kInstallerName), published);
    if (outcome == InstallerOutcome::Started) window.CloseMain();
    // The window is being closed: nothing more is asked or fetched.
    if (outcome == InstallerOutcome::Cancelled) return;
    // The pack check below writes over the status line at once: say it where it stays.
    if (outcome == InstallerOutcome::Refused) window.ShowMessage(SignatureRefusalText());
  }
  CheckPackUpdate(state, window);
}

}  // namespace kv
