#pragma once
// Steps shared by the client and pack checks: fetching a version file and fetching,
// checking and starting an installer.
#include <string>

#include "core/window_port.h"
#include "platform/path_types.h"
#include "platform/text.h"

namespace kv {

enum class VersionFetch { Read, Failed, Closing };

// Downloads the version file at `urlPath` into the temporary folder as `tempName`, reads
// its last line into `value` and deletes it. Failed when the download failed, and when there
// is no private temporary folder (logged; nothing is downloaded then). A file that cannot be
// read raises IoError and stays where it is. The file arrives while the window stays painted
// and closable: a close request meanwhile cancels it (Closing, nothing read); the caller then
// stops.
VersionFetch FetchVersionFile(MainWindowPort& window, const char* urlPath, const char* tempName,
                              AnsiString& value);

// Refused: the signature is missing, bad, by an untrusted key or for another file or version.
// Unverifiable: no trusted key is configured, so no signature can be checked.
enum class InstallerOutcome { DownloadFailed, Refused, Unverifiable, Started, Cancelled };

// Downloads the installer at `urlPath` into the temporary folder as `localName` and its
// minisign signature beside it, then opens it through the shell when the signature verifies
// against a trusted key and its trusted comment names this installer's file name and
// `offeredVersion`. Reports a failed download (no private temporary folder included) or a
// refused installer on the status line; a refused one is deleted and the reason logged. The
// progress bar shows the transfer: 15 of 20 when it starts, moving towards full as the
// installer arrives, back at 15 when it fails, and full once both files have arrived. The
// installer arrives while the window stays painted and closable: a close request meanwhile
// cancels it (Cancelled, nothing shown); the caller then stops.
InstallerOutcome FetchAndStartInstaller(MainWindowPort& window, const char* urlPath,
                                        const char* localName, const AnsiString& offeredVersion);

// The status text of an installer that was not opened (Refused or Unverifiable).
AnsiString RefusalText(InstallerOutcome outcome);

}  // namespace kv
