#include "update/download.h"

#include "platform/download.h"
#include "platform/temp_folder.h"

namespace kv {

WinPath GetTempFolder() { return GetTempPathA(); }

bool DownloadFile(const std::string& url, const WinPath& file, const TransferBounds& bounds) {
  try {
    return URLDownloadToFile(url, file, bounds);
  } catch (...) {
    // Every failure is a plain false; the callers choose their own words.
    return false;
  }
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
