/*
 * Passes temporary-folder lookups and bounded downloads on to the platform layer, and sets the
 * progress bar's start and finish states.
 */
#include "update/download.h"

#include "platform/download.h"
#include "platform/temp_folder.h"

namespace kv {

WinPath GetTempFolder() { return GetTempPathA(); }

// A caller that gives no bounds gets the header's installer limits, so small files must pass their
// own.
bool DownloadFile(const std::string& url, const WinPath& file, const TransferBounds& bounds) {
  return URLDownloadToFile(url, file, bounds);  // logs its failures and gives false
}

void ShowDownloadStarted(MainWindowPort& window) {
  window.SetProgressMin(0);
  window.SetProgressMax(20);
  window.SetProgressPosition(15);
}

void ShowDownloadFinished(MainWindowPort& window) {
  window.SetProgressMin(0);
  window.SetProgressMax(20);
  window.SetProgressPosition(window.ProgressMax());
}

}  // namespace kv
