#pragma once
// Built-in values of the launcher.
#include <string>

#include "platform/text.h"

namespace kv {

inline constexpr const char* ProjectHost = "kelvarra.cz";
inline constexpr const char* AuthorEmail = "tolvane@kelvarra.cz";
inline constexpr const char* ClientVersion = "2.2";

// "http://kelvarra.cz" followed by the path.
inline std::string ProjectUrl(const char* path) {
  return std::string("http://") + ProjectHost + path;
}

// Registry paths, cp1250.
AnsiString SettingsRoot();  // \Software\quillbyte\Kelvarra client pack\ (trailing \)
AnsiString SettingsKey(const char* utf8Name);  // SettingsRoot + name
inline constexpr const char* RunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* InstallerKey = "\\SOFTWARE\\Blizzard Entertainment\\World of Warcraft";

}  // namespace kv
