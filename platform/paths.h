#pragma once
// Windows paths of the logic mapped onto the host through the Wine prefix:
// "X:\rest" goes through $WINEPREFIX/dosdevices/x:, "\rest" to "/rest", a relative path
// stays relative to the current directory; backslashes become slashes and existing names
// are found case-insensitively. A host path typed by the user ("/home/...") passes through.
#include "platform/path_types.h"
#include "platform/wine_setup.h"  // WinePrefix(), where the drives are

namespace kv {

// Windows (or typed host) path to host path. Throws IoError(3) for a drive with no mapping.
HostPath ToHostPath(const WinPath& windowsPath);

// Host path to Windows path: the drive whose target is the longest prefix wins.
// Returns an empty path when no drive covers the path.
WinPath ToWinPath(const HostPath& hostPath);

// The program file's host path (/proc/self/exe); empty when it cannot be read.
HostPath ProgramFile();

// The full path of the program file, as a Windows path (the reverse mapping of
// /proc/self/exe), or the host path when no drive covers it.
WinPath ProgramPath();

}  // namespace kv
