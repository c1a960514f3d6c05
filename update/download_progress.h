#pragma once
// The main window's progress bar around a download.
#include <cstdint>

#include "core/window_port.h"

namespace kv {

void ShowDownloadStarted(MainWindowPort& window);   // 0, 20, 15
void ShowDownloadFinished(MainWindowPort& window);  // 0, 20, 20

// While an installer arrives: the bar moves from the started state towards full by the bytes
// received of the announced length, short of full, which only the finished state shows. A
// body of unknown length leaves the started state.
void ShowDownloadProgress(MainWindowPort& window, std::uint64_t received, std::uint64_t length);

}  // namespace kv
