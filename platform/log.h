#pragma once
// The launcher's diagnostics: why a download, a start or a store write failed, for the
// player and for whoever helps them. Lines go to standard error and to
// $XDG_STATE_HOME/kelvarra-client/kelvarra-client.log, which is rotated at 1 MiB (one
// older file, .1, is kept). Messages are UTF-8: a text of the logic goes in through ToUtf8.
// Logging never throws and never stops what the launcher is doing.
#include <string_view>

#include "platform/path_types.h"
#include "platform/text.h"

namespace kv::log {

enum class Level { Info, Warning, Error };

void Write(Level level, std::string_view area, const Utf8String& message) noexcept;

inline void Info(std::string_view area, const Utf8String& message) noexcept {
  Write(Level::Info, area, message);
}
inline void Warning(std::string_view area, const Utf8String& message) noexcept {
  Write(Level::Warning, area, message);
}
inline void Error(std::string_view area, const Utf8String& message) noexcept {
  Write(Level::Error, area, message);
}

// The log file's host path.
HostPath FilePath();

// A descriptor open for appending to the log, for the output of programs the launcher
// starts; /dev/null when the log cannot be opened. The caller closes it.
int OpenForChildOutput() noexcept;

}  // namespace kv::log
