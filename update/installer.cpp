#include "update/installer.h"

#include <string_view>
#include <utility>
#include <vector>

#include "core/constants.h"
#include "platform/files/files.h"
#include "platform/net/http_download.h"
#include "platform/log.h"
#include "platform/desktop/shell.h"
#include "platform/files/temp_folder.h"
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

}  // namespace

bool FetchVersionFile(const char* urlPath, const char* tempName, AnsiString& value) {
  const std::string url = ProjectUrl(urlPath);
  const WinPath folder = TempFolderFor(url);
  if (folder.empty()) return false;
  const WinPath file = folder + tempName;
  if (!DownloadFile(url, file, kSmallFileBounds)) return false;
  ReadLastLine(file, value);
  DeleteFile(file);
  return true;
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
  // Installers may take long: the transfer runs off the window's thread, which stays
  // painted and closable meanwhile.
  TransferControl transfer;
  bool fetched = false;
  const bool closing = window.RunKeepingWindowAlive(
      [&] { fetched = DownloadFile(url, file, kInstallerBounds, &transfer); },
      [&] { transfer.Cancel(); },
      [&] { ShowDownloadProgress(window, transfer.Received(), transfer.Announced()); });
  if (closing) return InstallerOutcome::Cancelled;
  if (!fetched) return DownloadFailed(window);
  const WinPath sigFile = file + ".minisig";
  DeleteOnExit cleanup(file, sigFile);
  // Only a signature fetched now counts; a failed fetch may leave an older file behind.
  const bool haveSignature = DownloadFile(url + ".minisig", sigFile, kSmallFileBounds);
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
