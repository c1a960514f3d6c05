#pragma once
// Test-only control of TCoolTrayIcon; the launcher itself never calls it.
#include <optional>

namespace kv {

// Tests pretend a desktop with or without a tray (TCoolTrayIcon::TrayAvailable); nullopt
// asks the desktop again.
void SetTrayAvailableForTests(std::optional<bool> available);

}  // namespace kv
