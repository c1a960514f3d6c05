#pragma once
// Wine's registry text format ("WINE REGISTRY Version 2"), read and written without loss.
// Names and string data are held as UTF-8 (a lone UTF-16 surrogate of the file is kept as
// its three-byte form, so it survives a round trip); the file itself escapes every
// non-ASCII code unit as \xNNNN. Data of types this layer does not interpret is kept as
// bytes and written back unchanged.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kv::reg {

inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;

struct Value {
  enum class Form { String, Dword, Hex };

  std::string name;  // UTF-8; empty for the default value (@)
  std::uint32_t type = REG_SZ;
  Form form = Form::String;
  std::string text;         // Form::String, UTF-8, without the terminating zero
  std::uint32_t dword = 0;  // Form::Dword
  std::string bytes;        // Form::Hex, raw data

  bool operator==(const Value&) const = default;

  static Value String(std::string name, std::string utf8, std::uint32_t type = REG_SZ);
  static Value Dword(std::string name, std::uint32_t value);
};

struct Key {
  std::string path;                // UTF-8 components joined by single backslashes
  std::optional<long long> stamp;  // seconds since 1970 after the name
  std::string time;                // the hex digits of "#time=", empty when absent
  std::vector<std::string> extra;  // other '#' and ';' lines of the key, as read
  std::vector<Value> values;

  bool operator==(const Key&) const = default;
  // Stamps the key as changed at `seconds` (and the matching FILETIME).
  void Touch(long long seconds);
};

struct File {
  std::vector<std::string> preamble;  // comment and '#' lines before the first key, as read
  std::vector<Key> keys;              // in file order

  bool operator==(const File&) const = default;
  // "win32", "win64" or empty, from the "#arch=" line.
  std::string Arch() const;
};

// A text that is not a registry file; line() is 1-based.
class ParseError : public std::runtime_error {
 public:
  ParseError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

File Parse(std::string_view text);
std::string Write(const File& file);
// The same into `out`, whose former content goes and whose memory is used again.
void WriteInto(std::string& out, const File& file);

// A text as the file writes it: backslash escapes for `specials` ('"' in names and data,
// "[]" in key paths), control characters and every non-ASCII UTF-16 unit (\xNNNN).
std::string Escape(std::string_view utf8, std::string_view specials);

// UTF-16 units as UTF-8: pairs join, a lone surrogate keeps its three-byte form.
std::string Utf16ToUtf8(const std::u16string& units);

// A file for a new store: the header and "#arch=" line.
File NewFile(std::string_view preambleComment, std::string_view arch);

}  // namespace kv::reg
