#pragma once
// Texts of the launcher's logic are 8-bit strings in code page 1250 (Central European
// Windows). Conversion to Unicode happens only at the edges: widgets, host file names and
// the registry file.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// One character of UTF-8 at `pos`, with `pos` moved past it. A broken sequence (a bad
// lead byte, a missing continuation byte, an overlong form, more than U+10FFFF) gives
// nothing and leaves `pos` after the lead and the continuation bytes that followed it.
// The three-byte forms of lone UTF-16 surrogates are read as they stand.
std::optional<char32_t> NextUtf8(std::string_view utf8, std::size_t& pos);
// Appends one code point (up to U+10FFFF) in UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// The text without the blanks (space, tab, CR) at either end.
std::string_view Trim(std::string_view text);
// The lines of a text; a CR before LF is dropped and a final LF starts no empty line.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace kv
