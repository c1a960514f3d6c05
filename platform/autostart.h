#pragma once
// The desktop's start at login, the host's form of the Windows start-up value "ClientKvR":
// $XDG_CONFIG_HOME/autostart/ClientKvR.desktop.
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/user_dirs.h"

namespace kv {

std::string AutostartFile();

// Writes the entry for a start-up command: a program path (Windows or host, in double
// quotes when it holds spaces), optionally followed by arguments. Throws on failure.
void WriteAutostart(const AnsiString& command);
// Removes the entry; a missing one is no error. Throws on failure.
void RemoveAutostart();

// The value of an Exec= line that runs `args` (host texts, UTF-8), quoted and escaped as
// the desktop entry format requires.
std::string DesktopExec(const std::vector<std::string>& args);

}  // namespace kv
