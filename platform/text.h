#pragma once
// Texts of the launcher's logic are 8-bit strings in code page 1250 (Central European
// Windows). Conversion to Unicode happens only at the edges: widgets, host file names and
// the registry file. UTF-8 text that crosses those edges is a Utf8String, a type of its
// own, so that a cp1250 text and a UTF-8 one cannot stand in for each other.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

// The logic's own text. It stays the plain string: the other kinds of text (Utf8String,
// and the paths of path_types.h) are types of their own, so no two kinds mix unnoticed.
using AnsiString = std::string;  // cp1250 bytes

// UTF-8 text at the edges: Qt, host file names, the registry file, the log.
class Utf8String {
 public:
  Utf8String() = default;
  // A literal of the source, which is UTF-8.
  Utf8String(const char* literal) : text_(literal) {}
  explicit Utf8String(std::string utf8) : text_(std::move(utf8)) {}
  const std::string& str() const { return text_; }
  bool empty() const { return text_.empty(); }
  friend bool operator==(const Utf8String&, const Utf8String&) = default;
  Utf8String& operator+=(const Utf8String& more) {
    text_ += more.text_;
    return *this;
  }
  friend Utf8String operator+(Utf8String a, const Utf8String& b) { return a += b; }

 private:
  std::string text_;
};

// UTF-8 to cp1250; a character the code page lacks becomes '?'.
AnsiString FromUtf8(const Utf8String& utf8);
// cp1250 to UTF-8 (every byte maps; the five undefined ones go to U+FFFD).
Utf8String ToUtf8(std::string_view ansi);

// Readable Czech literal in the source, cp1250 at run time: A("umístění"). FromUtf8 for text
// that comes from outside.
AnsiString A(std::string_view utf8);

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
