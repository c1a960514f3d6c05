#pragma once
// Texts of the launcher's logic are 8-bit strings in code page 1250 (Central European
// Windows). Conversion to Unicode happens only at the edges: widgets, host file names and
// the registry file.
#include <string>
#include <string_view>

namespace kv {

using AnsiString = std::string;  // cp1250 bytes

// UTF-8 to cp1250; a character the code page lacks becomes '?'.
AnsiString FromUtf8(std::string_view utf8);
// cp1250 to UTF-8 (every byte maps; the five undefined ones go to U+FFFD).
std::string ToUtf8(std::string_view ansi);

// Readable Czech literal in the source, cp1250 at run time: A("umístění").
inline AnsiString A(std::string_view utf8) { return FromUtf8(utf8); }

// Unicode upper case of a cp1250 text, byte for byte ("č" -> "Č", "ß" stays).
AnsiString UpperCase1250(std::string_view ansi);
// Case-insensitive equality, as the registry compares names.
bool SameText1250(std::string_view a, std::string_view b);

}  // namespace kv
