#pragma once
// The desktop's start at login, the host's form of the Windows start-up value "ClientKvR":
// $XDG_CONFIG_HOME/autostart/ClientKvR.desktop.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/path_types.h"
#include "platform/user_dirs.h"

namespace kv {

HostPath AutostartFile();

// What an entry says besides the command.
struct AutostartContext {
  HostPath folder;       // Path=: the folder the launcher was started from (empty: none)
  WinPath programPath;   // the running launcher as it is stored (ProgramPath())
  HostPath programFile;  // the running launcher's real file
};

// The running launcher's context: its current directory and /proc/self/exe.
AutostartContext CurrentAutostartContext();

// The entry's text for a start-up command: a program path (Windows or host, in double
// quotes when it holds spaces), optionally followed by arguments. Login starts it in
// `context.folder`, where its documents are. When the command's program is the running
// launcher, Exec= names its real file: the stored path is code page 1250 and loses the
// letters of other scripts.
std::string AutostartEntry(const AnsiString& command, const AutostartContext& context);

// Writes the entry for a start-up command in the running launcher's context, or removes it
// when there is none (a missing one is no error), and returns what puts the former entry
// back (a failure to do so is logged). Throws std::runtime_error saying what failed. Made as
// a step of a store batch (RegistryBatch::Also), the entry changes with the stored start-up
// value, all or nothing.
std::function<void()> ChangeAutostart(const std::optional<AnsiString>& command);

// The value of an Exec= line that runs `args` (host texts, UTF-8), quoted and escaped as
// the desktop entry format requires.
std::string DesktopExec(const std::vector<std::string>& args);

}  // namespace kv
