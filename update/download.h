#pragma once
#include <string>

#include "core/window_port.h"
#include "platform/download.h"
#include "platform/text.h"

namespace kv {

// The web site is plain HTTP, so whatever answers is untrusted. An installer may be large
// and slow, so only its speed is bounded, and its size far above any real installer (a
// disk filled by an endless answer is no way to fail). A version file or a signature is a
// few bytes: it also has a total time and a size bound, and a larger one is a failed
// download.
inline constexpr TransferBounds kInstallerBounds{.maxBytes = std::uint64_t{2} << 30};
inline constexpr TransferBounds kSmallFileBounds{.totalSeconds = 30, .maxBytes = 1 << 20};

WinPath GetTempFolder();
bool DownloadFile(const std::string& url, const WinPath& file,
                  const TransferBounds& bounds = kInstallerBounds);
void ShowDownloadStarted(MainWindowPort& window);   // 0, 20, 15
void ShowDownloadFinished(MainWindowPort& window);  // 0, 20, 20

}  // namespace kv
