#pragma once
#include "platform/path_types.h"

namespace kv {

// The user's private temporary folder as a Windows path ending in a backslash:
// $XDG_CACHE_HOME/kelvarra-client/Temp/ (mode 0700, created when missing); its host path
// ending in a slash when no drive of the prefix maps it. Empty (and logged) when it cannot be
// had: callers then download nothing, never into the current directory.
WinPath GetTempFolder();

// Removes the partial files (`<name>.tmp-XXXXXX`) that a launcher ended mid-download left in
// the temporary folder. Only for the one launcher of the user, once it has claimed that
// role: another one could be writing them.
void RemovePartialDownloads();

}  // namespace kv
