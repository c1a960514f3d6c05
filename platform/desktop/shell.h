#pragma once
#include "platform/path_types.h"

namespace kv {

// The shell's "open": a .exe, .bat or .msi starts under Wine ($WINE or wine) with the
// Windows path as given; a .url Internet shortcut opens its URL= with xdg-open; anything
// else opens with xdg-open. The process is detached, inherits the current directory, is
// never run through a command shell, gets a UTF-8 character type and writes its output to
// the launcher's log. Returns whether the program could be started (a failure is logged);
// the launcher does not look at it.
bool ShellOpen(const WinPath& file);

}  // namespace kv
