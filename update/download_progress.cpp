/*
 * Moves the window's bar through a download: the start sets 15 of 20, progress stays within 15 to
 * 19, and only the finish shows 20.
 */
#include "update/download_progress.h"

namespace kv {
namespace {

constexpr int kMax = 20;
constexpr int kStarted = 15;

}  // namespace

void ShowDownloadStarted(MainWindowPort& window) {
  window.SetProgressMin(0);
  window.SetProgressMax(kMax);
  window.SetProgressPosition(kStarted);
}

void ShowDownloadFinished(MainWindowPort& window) {
  window.SetProgressMin(0);
  window.SetProgressMax(kMax);
  window.SetProgressPosition(window.ProgressMax());
}

void ShowDownloadProgress(MainWindowPort& window, std::uint64_t received, std::uint64_t length) {
  int position = kStarted;
  // The division rounds down: 50 of 100 bytes gives 15 + 250 / 100 = 17, and 99 bytes gives 19.
  if (length > 0 && received < length)
    position += static_cast<int>(received * (kMax - kStarted) / length);
  else if (length > 0)
    position = kMax - 1;
  if (window.ProgressPosition() != position) window.SetProgressPosition(position);
}

}  // namespace kv
