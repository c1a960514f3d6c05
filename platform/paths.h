#pragma once
// Windows paths of the logic mapped onto the host through the Wine prefix:
// "X:\rest" goes through $WINEPREFIX/dosdevices/x:, "\rest" to "/rest", a relative path
// stays relative to the current directory; backslashes become slashes and existing names
// are found case-insensitively. A host path typed by the user ("/home/...") passes through.
#include <string>

#include "platform/text.h"

namespace kv {

// $WINEPREFIX, or ~/.wine.
std::string WinePrefix();

// Windows (or typed host) path to host path. Throws IoError(3) for a drive with no mapping.
std::string HostPath(const AnsiString& windowsPath);

// Host path to Windows path: the drive whose target is the longest prefix wins.
// Returns an empty text when no drive covers the path.
AnsiString WindowsPath(const std::string& hostPath);

// Whether a character separates path components in the logic's paths: the backslash, and
// the slash too when the path is a host path.
bool IsHostPath(const AnsiString& path);

// The full path of the program file, as a Windows path (the reverse mapping of
// /proc/self/exe), or the host path when no drive covers it.
AnsiString ProgramPath();

}  // namespace kv
