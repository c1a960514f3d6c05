#pragma once
#include <string>

#include "core/window_port.h"
#include "platform/text.h"

namespace kv {

AnsiString GetTempFolder();
bool DownloadFile(const std::string& url, const AnsiString& file);
void ShowDownloadStarted(MainWindowPort& window);   // 0, 20, 15
void ShowDownloadFinished(MainWindowPort& window);  // 0, 20, 20

}  // namespace kv
