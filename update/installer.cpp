#include "update/installer.h"

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/constants.h"
#include "platform/desktop/shell.h"
#include "platform/files/files.h"
#include "platform/files/temp_folder.h"
#include "platform/log.h"
#include "platform/net/http_download.h"
#include "update/download_progress.h"
#include "update/signature.h"
#include "update/version_file.h"

namespace kv {
namespace {

// Deletes the files it holds when it goes out of scope, unless released.
class DeleteOnExit {
 public:
  DeleteOnExit(WinPath installer, WinPath signature)
      : installer_(std::move(installer)), signature_(std::move(signature)) {}
  ~DeleteOnExit() {
    try {
      DeleteFile(signature_);
      if (!keepInstaller_) DeleteFile(installer_);
    } catch (...) {
      // Cleanup must not replace the error that is on its way out.
    }
  }
  DeleteOnExit(const DeleteOnExit&) = delete;
  DeleteOnExit& operator=(const DeleteOnExit&) = delete;
  void KeepInstaller() { keepInstaller_ = true; }

 private:
  WinPath installer_;
  WinPath signature_;
  bool keepInstaller_ = false;
};

// The private temporary folder, or empty after logging that `url` is not downloaded: a bare
// name would put the file into the current directory.
WinPath TempFolderFor(const std::string& url) {
  WinPath folder = GetTempFolder();
  if (folder.empty())
    log::Error("update", Utf8String("not downloaded, no private temp folder: " + url));
  return folder;
}

InstallerOutcome DownloadFailed(MainWindowPort& window) {
  ShowDownloadProgress(window, 0, 0);  // a failed download leaves the started state
  window.SetStatus(A("Chyba při Stahování souboru"));
  return InstallerOutcome::DownloadFailed;
}

// Downloads `url` into `file` off the window's thread, which stays painted and closable
// meanwhile; `poll` follows the transfer there. True when a close request came: the
// download was cancelled.
// A short transfer (no `poll`) defers the commands that come meanwhile, as a transfer that
// blocked the window did; a long one drops them.
bool DownloadKeepingWindowAlive(MainWindowPort& window, const std::string& url,
                                const WinPath& file, const TransferBounds& bounds, bool& fetched,
                                const std::function<void(const TransferControl&)>& poll = {}) {
  TransferControl transfer;
  fetched = false;
  const auto work = [&] { fetched = DownloadFile(url, file, bounds, &transfer); };
  const auto cancel = [&] { transfer.Cancel(); };
  if (!poll) return window.RunBrieflyKeepingWindowAlive(work, cancel);
  return window.RunKeepingWindowAlive(work, cancel, [&] { poll(transfer); });
}

}  // namespace

VersionFetch FetchVersionFile(MainWindowPort& window, const char* urlPath, const char* tempName,
                              AnsiString& value) {
  const std::string url = ProjectUrl(urlPath);
  const WinPath folder = TempFolderFor(url);
  if (folder.empty()) return VersionFetch::Failed;
  const WinPath file = folder + tempName;
  bool fetched = false;
  if (DownloadKeepingWindowAlive(window, url, file, kSmallFileBounds, fetched))
    return VersionFetch::Closing;
  if (!fetched) return VersionFetch::Failed;
  ReadLastLine(file, value);
  DeleteFile(file);
  return VersionFetch::Read;
}

AnsiString RefusalText(InstallerOutcome outcome) {
  if (outcome == InstallerOutcome::Unverifiable)
    return A("Aktualizace nelze ověřit, není nastaven žádný klíč.");
  return A("Stažený soubor nemá platný podpis, nebyl spuštěn.");
}

InstallerOutcome FetchAndStartInstaller(MainWindowPort& window, const char* urlPath,
                                        const char* localName, const AnsiString& offeredVersion) {
  ShowDownloadStarted(window);
  const std::string url = ProjectUrl(urlPath);
  const WinPath folder = TempFolderFor(url);
  if (folder.empty()) return DownloadFailed(window);
  const WinPath file = folder + localName;
  // Installers may take long: the progress bar follows the transfer.
  bool fetched = false;
  if (DownloadKeepingWindowAlive(window, url, file, kInstallerBounds, fetched,
                                 [&](const TransferControl& transfer) {
                                   ShowDownloadProgress(window, transfer.Received(),
                                                        transfer.Announced());
                                 }))
    return InstallerOutcome::Cancelled;
  if (!fetched) return DownloadFailed(window);
  const WinPath sigFile = file + ".minisig";
  DeleteOnExit cleanup(file, sigFile);
  // Only a signature fetched now counts; a failed fetch may leave an older file behind.
  bool haveSignature = false;
  if (DownloadKeepingWindowAlive(window, url + ".minisig", sigFile, kSmallFileBounds,
                                 haveSignature))
    return InstallerOutcome::Cancelled;  // the installer goes with the cleanup
  ShowDownloadFinished(window);

  // The signature must name what was asked for: this installer at the version offered.
  const std::string_view path(urlPath);
  const std::string expected =
      InstallerComment(std::string(path.substr(path.rfind('/') + 1)), offeredVersion);
  const std::vector<std::string> keys = TrustedUpdateKeys();
  const SignatureCheck check =
      haveSignature ? VerifyMinisign(file, sigFile, keys, expected) : SignatureCheck::Malformed;
  if (check != SignatureCheck::Valid) {
    const std::string reason = haveSignature ? Describe(check) : "no signature could be fetched";
    log::Error("update", Utf8String("refused " + url + ": " + reason) +
                             " (expected the trusted comment \"" + ToUtf8(expected) + "\")");
    // A key that was never set is no fault of the file: say so, and how to set one.
    const InstallerOutcome outcome =
        keys.empty() ? InstallerOutcome::Unverifiable : InstallerOutcome::Refused;
    if (outcome == InstallerOutcome::Unverifiable)
      log::Error(
          "update",
          Utf8String(
              "no update can be verified until a publisher's minisign public key is trusted: build "
              "with -DKELVARRA_UPDATE_PUBKEY=<its base64 key line>, or store that line as the "
              "string value PublicKey under HKEY_CURRENT_USER") +
              ToUtf8(SettingsKey("aktualizace")) + " (see kelvarra-client(6), SIGNED UPDATES)");
    window.SetStatus(RefusalText(outcome));
    return outcome;
  }
  cleanup.KeepInstaller();
  ShellOpen(file);
  return InstallerOutcome::Started;
}

}  // namespace kv
