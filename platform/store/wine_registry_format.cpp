/*
 * Turns registry text into a File and a File back into text. Parse walks the lines once, hanging
 * values and comment lines on the latest key; the first malformed line throws ParseError, so a
 * caller gets a whole File or none. WriteInto puts out the header, the preamble and then the keys
 * in their order, each with its stamp, "#time=" line, other comments and values. The two
 * directions meet in the escapes: EscapeTo writes forms that Unquote reads, so a change to one
 * needs the other.
 */
#include "platform/store/wine_registry_format.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/text.h"

namespace kv::reg {

namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";
constexpr long long kFileTimeEpoch = 11644473600LL;  // 1601-01-01 to 1970-01-01, seconds

// The -1 for any other character is what ends a run of digits in Unquote and Number.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string Utf16ToUtf8(const std::u16string& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    unsigned long u = units[i];
    // A high surrogate joins only with a low one right after it; any other surrogate goes to
    // AppendUtf8 alone.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, static_cast<char32_t>(u));
  }
  return out;
}

namespace {

// Good for one Run. lines_ holds views into the caller's text, which must outlive the parser; the
// File returned owns copies. index_ is the current line, shared by Run, HexBytes and the error
// messages.
class Parser {
  // Escapes of control characters, in the order of their codes in Unquote.
  static constexpr std::string_view kLetters = "abtnvfre";

 public:
  explicit Parser(std::string_view text) : lines_(SplitLines(text)) {}

  File Run() {
    File file;
    if (lines_.empty() || lines_[0] != kHeader)
      Fail(1, "not a Wine registry file (the first line must be \"WINE REGISTRY Version 2\")");
    Key* key = nullptr;
    for (index_ = 1; index_ < lines_.size(); ++index_) {
      std::string_view line = lines_[index_];
      std::size_t pos = 0;
      while (pos < line.size() && IsBlank(line[pos])) ++pos;
      line.remove_prefix(pos);
      if (line.empty()) continue;
      if (line[0] == ';' || line[0] == '#') {
        // Only a "#time=" under a key is taken apart; before the first key it stays an ordinary
        // preamble line. A second one under the same key replaces the first.
        if (key && line.substr(0, 6) == "#time=") {
          key->time = std::string(line.substr(6));
        } else {
          (key ? key->extra : file.preamble).emplace_back(line);
        }
      } else if (line[0] == '[') {
        file.keys.push_back(ParseKey(line));
        // Taken anew after each push_back, which may move the keys already stored.
        key = &file.keys.back();
      } else if (line[0] == '"' || line[0] == '@') {
        if (!key) Fail("a value before the first key");
        key->values.push_back(ParseValue(line));
      } else {
        Fail("a line that is neither a key, a value nor a comment");
      }
    }
    return file;
  }

 private:
  [[noreturn]] void Fail(std::size_t lineNo, const std::string& what) {
    throw ParseError(static_cast<int>(lineNo), what);
  }
  // index_ counts from 0, the reported line from 1.
  [[noreturn]] void Fail(const std::string& what) { Fail(index_ + 1, what); }

  // A quoted text from just after its opening character up to the unescaped `end`.
  std::string Unquote(std::string_view line, std::size_t& pos, char end) {
    // Most texts are ASCII whose only escapes stand for the character itself ("\\\\" in
    // every path): taken without the round through UTF-16.
    {
      std::string out;
      // The quick pass works on its own position and leaves `pos` alone until it succeeds, so a
      // break at any point lets the full pass below start over from the first character.
      std::size_t p = pos;
      while (p < line.size() && line[p] != end) {
        const char c = line[p];
        if (static_cast<unsigned char>(c) >= 0x80) break;
        if (c != '\\') {
          // The run up to the next escape, end or non-ASCII byte, at once.
          std::size_t q = p + 1;
          while (q < line.size() && line[q] != end && line[q] != '\\' &&
                 static_cast<unsigned char>(line[q]) < 0x80)
            ++q;
          out.append(line, p, q - p);
          p = q;
          continue;
        }
        if (p + 1 >= line.size()) break;
        const char e = line[p + 1];
        // These may begin an escape that stands for a code, not for the character itself, and are
        // left to the full pass.
        if (static_cast<unsigned char>(e) >= 0x80 || kLetters.find(e) != std::string_view::npos ||
            (e >= '0' && e <= '7') || e == 'x')
          break;
        out += e;
        p += 2;
      }
      if (p < line.size() && line[p] == end) {
        pos = p + 1;
        return out;
      }
    }
    // Collected as UTF-16 because one character may be spread over two \x escapes; the halves are
    // joined only when the whole text is known.
    std::u16string units;
    auto unit = [&](unsigned long u) { units.push_back(static_cast<char16_t>(u)); };
    auto codePoint = [&](unsigned long cp) {
      if (cp >= 0x10000) {
        unit(0xD800 + ((cp - 0x10000) >> 10));
        unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        unit(cp);
      }
    };
    auto next = [&]() {
      const std::optional<char32_t> cp = NextUtf8(line, pos);
      if (!cp) Fail("bytes that are not UTF-8");
      return static_cast<unsigned long>(*cp);
    };
    while (true) {
      if (pos >= line.size()) Fail(std::string("a text without its closing ") + end);
      if (line[pos] == end) {
        ++pos;
        return Utf16ToUtf8(units);
      }
      if (line[pos] != '\\') {
        codePoint(next());
        continue;
      }
      // A backslash at the end of a line continues hex data only; inside a text it is an error.
      if (++pos >= line.size()) Fail(std::string("a text without its closing ") + end);
      const char c = line[pos];
      static constexpr unsigned char kCodes[] = {7, 8, 9, 10, 11, 12, 13, 27};
      if (std::size_t k = kLetters.find(c); k != std::string_view::npos) {
        // kLetters and kCodes run in parallel: 'n' is at index 3 in both and gives 10.
        unit(kCodes[k]);
        ++pos;
      } else if (c >= '0' && c <= '7') {
        unsigned long v = 0;
        // Three digits at most, so "\0011" is code 1 followed by the character '1'.
        for (int n = 0; n < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7'; ++n)
          v = v * 8 + (line[pos++] - '0');
        unit(v);
      } else if (c == 'x' && pos + 1 < line.size() && HexDigit(line[pos + 1]) >= 0) {
        ++pos;
        unsigned long v = 0;
        // Four digits at most, and fewer are accepted: "\xe1" and "\x00e1" are the same unit. An
        // 'x' with no hex digit after it falls to the last branch and is a plain 'x'.
        for (int n = 0; n < 4 && pos < line.size() && HexDigit(line[pos]) >= 0; ++n)
          v = v * 16 + HexDigit(line[pos++]);
        unit(v);
      } else {
        codePoint(next());  // "\\", "\"", "\[" and any other character stand for themselves
      }
    }
  }

  void ExpectEnd(std::string_view line, std::size_t pos) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos != line.size()) Fail("unexpected text after the value");
  }

  // Hex digits (at most `max`) at `pos`; -1 when there are none.
  long long Number(std::string_view line, std::size_t& pos, int max) {
    // Eight digits, the largest `max` passed here, fit a long long without turning negative, so -1
    // stays free for "none". Digits beyond `max` are left at `pos`: a ninth one after "dword:" is
    // then refused by ExpectEnd.
    long long v = 0;
    int n = 0;
    for (; n < max && pos < line.size() && HexDigit(line[pos]) >= 0; ++n)
      v = v * 16 + HexDigit(line[pos++]);
    return n == 0 ? -1 : v;
  }

  Key ParseKey(std::string_view line) {
    Key key;
    std::size_t pos = 1;
    key.path = Unquote(line, pos, ']');
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    // The stamp is optional; without it key.stamp stays empty, which is not the same as a stamp of
    // 0.
    if (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
      long long stamp = 0;
      while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
        // Tested before the multiplication: from at most 10^15 the next step reaches at most 10^16
        // + 9, far below the limit of long long.
        if (stamp > 1'000'000'000'000'000LL) Fail("a key's time stamp out of range");
        stamp = stamp * 10 + (line[pos++] - '0');
      }
      key.stamp = stamp;
    }
    ExpectEnd(line, pos);
    return key;
  }

  Value ParseValue(std::string_view line) {
    Value value;
    std::size_t pos = 1;
    // For '@' the name stays empty, and pos 1 is already at the '='.
    if (line[0] == '"') value.name = Unquote(line, pos, '"');
    if (pos >= line.size() || line[pos] != '=') Fail("a value without '='");
    // From here `pos` counts within `data`, no longer within `line`.
    std::string_view data = line.substr(++pos);
    pos = 0;
    // Moves `pos` only on a match, so the forms can be tried one after another.
    auto take = [&](std::string_view prefix) {
      if (data.substr(0, prefix.size()) != prefix) return false;
      pos = prefix.size();
      return true;
    };
    // "(N):" of str(N) and hex(N)
    auto typeNumber = [&]() {
      // The type is hexadecimal: "hex(10):" is type 16.
      const long long type = Number(data, pos, 8);
      if (type < 0 || pos + 1 >= data.size() || data[pos] != ')' || data[pos + 1] != ':')
        Fail("a malformed value type");
      pos += 2;
      return static_cast<std::uint32_t>(type);
    };
    if (take("\"") || take("str:\"")) {
      value.form = Value::Form::String;
      value.type = REG_SZ;
      value.text = Unquote(data, pos, '"');
      ExpectEnd(data, pos);
    } else if (take("str(")) {
      value.form = Value::Form::String;
      value.type = typeNumber();
      if (pos >= data.size() || data[pos] != '"') Fail("a malformed string value");
      ++pos;
      value.text = Unquote(data, pos, '"');
      ExpectEnd(data, pos);
    } else if (take("dword:")) {
      value.form = Value::Form::Dword;
      value.type = REG_DWORD;
      const long long v = Number(data, pos, 8);
      if (v < 0) Fail("a malformed dword value");
      value.dword = static_cast<std::uint32_t>(v);
      ExpectEnd(data, pos);
    } else if (take("hex:") || take("hex(")) {
      value.form = Value::Form::Hex;
      // The two prefixes differ only at index 3. With "hex(" the type has to be read first, as
      // this moves `pos` to the data.
      value.type = data[3] == ':' ? REG_BINARY : typeNumber();
      // No ExpectEnd here: HexBytes reads up to the end of the value itself, perhaps several lines
      // further.
      value.bytes = HexBytes(data, pos);
    } else {
      Fail("an unknown value type");
    }
    return value;
  }

  // "01,02,\" with continuation lines.
  std::string HexBytes(std::string_view line, std::size_t pos) {
    std::string bytes;
    while (true) {
      while (pos < line.size() && IsBlank(line[pos])) ++pos;
      // A line that ends without a backslash ends the data, so a bare "hex:" is a value of no
      // bytes.
      if (pos >= line.size()) return bytes;
      if (line[pos] == '\\') {
        ExpectEnd(line, pos + 1);
        if (index_ + 1 >= lines_.size()) Fail("hex data continued past the end of the file");
        // Moving index_ keeps Run from reading the continuation as a line of its own and lets an
        // error name the right line.
        line = lines_[++index_];
        pos = 0;
        continue;
      }
      const long long b = Number(line, pos, 2);
      if (b < 0) Fail("malformed hex data");
      bytes += static_cast<char>(b);
      while (pos < line.size() && IsBlank(line[pos])) ++pos;
      // The comma is optional: "01,02", "01 02" and "0102" all give two bytes.
      if (pos < line.size() && line[pos] == ',') ++pos;
    }
  }

  std::vector<std::string_view> lines_;  // a CR before LF dropped
  std::size_t index_ = 0;
};

// One of the few characters a text escapes besides the backslash; cheaper than find().
bool IsSpecial(char c, std::string_view specials) {
  for (char s : specials)
    if (c == s) return true;
  return false;
}

void EscapeTo(std::string& out, std::string_view utf8, std::string_view specials) {
  // Indexed by the control code; 0 means there is no letter for it and the octal form is used.
  static constexpr char kEscapes[32] = {0,   0,   0,   0, 0, 0,   0, 'a', 'b', 't', 'n',
                                        'v', 'f', 'r', 0, 0, 0,   0, 0,   0,   0,   0,
                                        0,   0,   0,   0, 0, 'e', 0, 0,   0,   0};
  char buffer[48];
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // A run of characters that stand for themselves, copied at once.
    std::size_t end = pos;
    while (end < utf8.size()) {
      const unsigned char c = static_cast<unsigned char>(utf8[end]);
      if (c < 32 || c >= 128 || c == '\\' || IsSpecial(static_cast<char>(c), specials)) break;
      ++end;
    }
    out.append(utf8, pos, end - pos);
    pos = end;
    if (pos >= utf8.size()) break;
    // A backslash or a special one (every path has them): escaped as it stands.
    if (const char c = utf8[pos]; c == '\\' || IsSpecial(c, specials)) {
      out += '\\';
      out += c;
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    const std::optional<char32_t> decoded = NextUtf8(utf8, pos);
    long cp = decoded ? static_cast<long>(*decoded) : static_cast<unsigned char>(utf8[start]);
    // Only the first byte is taken, though NextUtf8 may have gone further; the bytes after it are
    // looked at again. A stray 0xFF is written as \x00ff and so reads back as U+00FF.
    if (!decoded) pos = start + 1;  // not UTF-8: kept as Latin-1
    if (cp >= 0x10000) {
      // Beyond U+FFFF a character takes two units: U+10348 leaves 0x348, written as \xd800\xdf48.
      std::snprintf(buffer, sizeof buffer, "\\x%04lx\\x%04lx", 0xD800 + ((cp - 0x10000) >> 10),
                    0xDC00 + ((cp - 0x10000) & 0x3FF));
      out += buffer;
    } else if (cp > 127) {
      // Padded to four digits, where Unquote stops reading: "á" before "b" is \x00e1b, and the "b"
      // is not taken for a digit.
      std::snprintf(buffer, sizeof buffer, "\\x%04lx", cp);
      out += buffer;
    } else if (cp < 32) {
      if (kEscapes[cp]) {
        out += '\\';
        out += kEscapes[cp];
      } else {
        // Three digits for the same reason: code 1 before the character '1' is "\0011".
        std::snprintf(buffer, sizeof buffer, "\\%03lo", cp);
        out += buffer;
      }
    } else {
      const char c = static_cast<char>(cp);
      if (c == '\\' || specials.find(c) != std::string_view::npos) out += '\\';
      out += c;
    }
  }
}

void WriteValue(std::string& out, const Value& v) {
  const std::size_t lineStart = out.size();
  if (v.name.empty()) {
    out += '@';
  } else {
    out += '"';
    EscapeTo(out, v.name, "\"");
    out += '"';
  }
  out += '=';
  char buffer[32];
  // The form picks the syntax, not the type: data read from "hex(4):" goes out as "hex(4):" again,
  // not as "dword:".
  switch (v.form) {
    case Value::Form::String:
      if (v.type != REG_SZ) {
        std::snprintf(buffer, sizeof buffer, "str(%x):", v.type);
        out += buffer;
      }
      out += '"';
      EscapeTo(out, v.text, "\"");
      out += '"';
      break;
    case Value::Form::Dword:
      std::snprintf(buffer, sizeof buffer, "dword:%08x", v.dword);
      out += buffer;
      break;
    case Value::Form::Hex: {
      if (v.type == REG_BINARY) {
        out += "hex:";
      } else {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", v.type);
        out += buffer;
      }
      // Wine's own wrapping: a continuation once a line passes 76 columns.
      std::size_t count = out.size() - lineStart;
      for (std::size_t i = 0; i < v.bytes.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(v.bytes[i]));
        out += buffer;
        count += 2;
        // Comma and wrap come only between bytes. A backslash after the last one would make
        // HexBytes look for more data on the next line.
        if (i + 1 < v.bytes.size()) {
          out += ',';
          // The name counts towards the first line, the backslash does not. After "@=hex:" (6
          // columns) the 24th byte brings the count to 78 and wraps; later lines start at 2 and
          // wrap after 25 bytes, at 77.
          if (++count > 76) {
            out += "\\\n  ";
            count = 2;
          }
        }
      }
      break;
    }
  }
  out += '\n';
}

}  // namespace

Value Value::String(std::string name, std::string utf8, std::uint32_t type) {
  Value v;
  v.name = std::move(name);
  v.type = type;
  v.form = Form::String;
  v.text = std::move(utf8);
  return v;
}

Value Value::Dword(std::string name, std::uint32_t value) {
  Value v;
  v.name = std::move(name);
  v.type = REG_DWORD;
  v.form = Form::Dword;
  v.dword = value;
  return v;
}

void Key::Touch(long long seconds) {
  // The time must be present too: a key read with a stamp but no "#time=" line still gets one
  // here.
  if (stamp == seconds && !time.empty()) return;  // a key changed again in the same second
  stamp = seconds;
  char buffer[32];
  // FILETIME counts 100 ns steps from 1601, hence the 10000000 per second: second 0 of 1970 gives
  // 19db1ded53e8000.
  std::snprintf(buffer, sizeof buffer, "%llx",
                static_cast<unsigned long long>((seconds + kFileTimeEpoch) * 10000000LL));
  time = buffer;
}

std::string File::Arch() const {
  // The first matching line wins; 6 is the length of "#arch=".
  for (const std::string& line : preamble)
    if (line.rfind("#arch=", 0) == 0) return line.substr(6);
  return {};
}

File Parse(std::string_view text) { return Parser(text).Run(); }

std::string Escape(std::string_view utf8, std::string_view specials) {
  std::string out;
  out.reserve(utf8.size() + 8);
  EscapeTo(out, utf8, specials);
  return out;
}

void WriteInto(std::string& out, const File& file) {
  // Grown once: a large store is written on every save.
  std::size_t estimate = 256;
  for (const Key& key : file.keys) {
    // 64 covers the brackets, stamp and "#time=" line; a byte of data takes three characters,
    // "xx,". Too low an estimate costs only another growth of the buffer.
    estimate += key.path.size() + 64;
    for (const Value& v : key.values)
      estimate += v.name.size() + v.text.size() + v.bytes.size() * 3 + 24;
  }
  out.clear();
  out.reserve(estimate + estimate / 8);
  out += kHeader;
  out += '\n';
  // Preamble and extra lines go out unescaped, so each has to start with '#' or ';' and hold no
  // line break, or Parse will refuse or misread the result.
  for (const std::string& line : file.preamble) out += line + '\n';
  for (const Key& key : file.keys) {
    out += "\n[";
    // Both brackets are escaped because Unquote ends a path at the first bare ']'.
    EscapeTo(out, key.path, "[]");
    out += ']';
    if (key.stamp) {
      out += ' ';
      out += std::to_string(*key.stamp);
    }
    out += '\n';
    if (!key.time.empty()) {
      out += "#time=";
      out += key.time;
      out += '\n';
    }
    // These lines come before the values, even if they stood between them when read.
    for (const std::string& line : key.extra) {
      out += line;
      out += '\n';
    }
    for (const Value& v : key.values) WriteValue(out, v);
  }
}

std::string Write(const File& file) {
  std::string out;
  WriteInto(out, file);
  return out;
}

// An empty argument leaves its line out. The comment must bring its own '#' or ';'.
File NewFile(std::string_view preambleComment, std::string_view arch) {
  File file;
  if (!preambleComment.empty()) file.preamble.emplace_back(preambleComment);
  if (!arch.empty()) file.preamble.push_back("#arch=" + std::string(arch));
  return file;
}

}  // namespace kv::reg
