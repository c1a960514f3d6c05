#pragma once
// The launcher's global state: zero or empty at load, alive for the whole run.
#include <vector>

#include "core/settings_options.h"
#include "platform/text.h"

namespace kv {

struct TServerEntry {
  AnsiString Name;
  AnsiString Server;
  AnsiString File;
  bool operator==(const TServerEntry&) const = default;
};

using TServerList = std::vector<TServerEntry>;

// The stored options (LauncherOptions: GameFolder and the six option flags), then what the
// program keeps besides.
struct LauncherState : LauncherOptions {
  bool SettingsSaved = false;
  AnsiString PackRemoteVersion;
  AnsiString PackLocalVersion;
  bool SettingsDialogShown = false;  // kept for the Settings dialog
};

}  // namespace kv
