#pragma once
#include "platform/errors.h"
#include "platform/path_types.h"

namespace kv {

// The shell's "open": a .exe, .bat or .msi starts under the Wine program (WineProgram()) in
// the launcher's prefix (WinePrefix()), or, when the file is a host path inside a prefix of
// its own, in that prefix; Wine gets the Windows path as given. A .url Internet shortcut
// opens its URL= with xdg-open; anything else opens with xdg-open. The process is detached,
// inherits the current directory, is never run through a command shell, gets a UTF-8
// character type and writes its output to the launcher's log. Returns whether the program
// could be started (a failure is logged); the launcher does not look at it.
bool ShellOpen(const WinPath& file);

// Wine cannot start a game: what() tells the player what is missing and what to install.
class WineStartError : public Exception {
 public:
  using Exception::Exception;
};

// Starts a game as ShellOpen does, but a game file that Wine cannot start is told: no Wine
// program, a 32-bit game and a Wine without its 32-bit part (both found before the start),
// or a Wine that ends with an error at once (watched for a moment after the start). Throws
// WineStartError, after logging the same. A file that is not there is not reported.
void OpenGame(const WinPath& file);

}  // namespace kv
