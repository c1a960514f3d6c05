#pragma once
// The launcher's global state: zero or empty at load, alive for the whole run.
#include <vector>

#include "platform/text.h"

namespace kv {

struct TServerEntry {
  AnsiString Name;
  AnsiString Server;
  AnsiString File;
  bool operator==(const TServerEntry&) const = default;
};

using TServerList = std::vector<TServerEntry>;

struct LauncherState {
  AnsiString GameFolder;
  bool SettingsSaved = false;
  bool CloseAfterLaunch = false;
  bool CheckForUpdates = false;
  bool StartMinimized = false;
  bool MinimizeToTray = false;
  bool ShowNewsAtStart = false;
  bool ShowOnlineAtStart = false;
  AnsiString PackRemoteVersion;
  AnsiString PackLocalVersion;
  bool SettingsDialogShown = false;  // kept for the Settings dialog
};

}  // namespace kv
