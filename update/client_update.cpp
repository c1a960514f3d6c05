#include "update/client_update.h"

#include "core/constants.h"
#include "platform/desktop/client_package.h"
#include "update/installer.h"
#include "update/pack_update.h"
#include "update/version_file.h"

namespace kv {
namespace {

// This build's own version file and package, never the Windows client's installer.
const char* const kVersionUrlPath = OwnClientPackage().versionUrlPath;
constexpr const char* kVersionTempName = "aktualizace.txt";
const char* const kInstallerUrlPath = OwnClientPackage().packageUrlPath;
const char* const kInstallerName = OwnClientPackage().localName;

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
  if (FetchAndStartInstaller(window, kInstallerUrlPath, kInstallerName, published) ==
      InstallerOutcome::Started)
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
    // The temporary folder here too: an installed launcher's current directory is read-only.
    const InstallerOutcome outcome =
        FetchAndStartInstaller(window, kInstallerUrlPath, kInstallerName, published);
    if (outcome == InstallerOutcome::Started) window.CloseMain();
    // The window is being closed: nothing more is asked or fetched.
    if (outcome == InstallerOutcome::Cancelled) return;
    // The pack check below writes over the status line at once: say it where it stays.
    if (outcome == InstallerOutcome::Refused || outcome == InstallerOutcome::Unverifiable)
      window.ShowMessage(RefusalText(outcome));
  }
  CheckPackUpdate(state, window);
}

}  // namespace kv
