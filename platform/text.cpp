#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace kv {
namespace {

// Code points of the bytes 0x80..0xFF (the lower half is ASCII). The five bytes the code
// page leaves undefined map to U+FFFD.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// (code point, byte) of the upper half, sorted by code point, for the way back.
using Reverse = std::array<std::pair<char16_t, unsigned char>, 128>;
const Reverse& ReverseTable() {
  static const Reverse table = [] {
    Reverse t{};
    for (int i = 0; i < 128; ++i) t[i] = {kHigh[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

char ByteFor(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  if (cp == 0xFFFD || cp > 0xFFFF) return '?';
  const Reverse& t = ReverseTable();
  auto it = std::lower_bound(t.begin(), t.end(),
                             std::pair<char16_t, unsigned char>(static_cast<char16_t>(cp), 0));
  if (it == t.end() || it->first != cp) return '?';
  return static_cast<char>(it->second);
}

// Upper case of every byte. Most small letters of the code page sit 0x20 (0xE0..0xFE) or
// 0x10 (0x9A..0x9F) above their capitals; five are scattered. ß and µ have no single
// capital in the code page and stay.
using ByteTable = std::array<unsigned char, 256>;
const ByteTable& UpperTable() {
  static const ByteTable table = [] {
    ByteTable t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<unsigned char>(b);
    for (int b = 'a'; b <= 'z'; ++b) t[b] = static_cast<unsigned char>(b - 0x20);
    for (int b = 0xE0; b <= 0xFE; ++b)
      if (b != 0xF7) t[b] = static_cast<unsigned char>(b - 0x20);  // 0xF7 is the division sign
    for (int b : {0x9A, 0x9C, 0x9D, 0x9E, 0x9F}) t[b] = static_cast<unsigned char>(b - 0x10);
    t[0xB3] = 0xA3;  // ł
    t[0xB9] = 0xA5;  // ą
    t[0xBA] = 0xAA;  // ş
    t[0xBE] = 0xBC;  // ľ
    t[0xBF] = 0xAF;  // ż
    return t;
  }();
  return table;
}

// Where the run of ASCII bytes from `pos` ends.
std::size_t AsciiRun(std::string_view text, std::size_t pos) {
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
  return pos;
}

}  // namespace

AnsiString A(std::string_view utf8) {
  AnsiString out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // ASCII is the same in both: copied a run at a time (the store converts every name).
    const std::size_t ascii = AsciiRun(utf8, pos);
    out.append(utf8, pos, ascii - pos);
    pos = ascii;
    if (pos >= utf8.size()) break;
    // A broken sequence becomes one '?' and reading resumes at the first byte not taken;
    // surrogates are not in the code page and become '?' too.
    const std::optional<char32_t> cp = NextUtf8(utf8, pos);
    out += cp ? ByteFor(*cp) : '?';
  }
  return out;
}

AnsiString FromUtf8(const Utf8String& utf8) { return A(utf8.str()); }

Utf8String ToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 4);
  std::size_t pos = 0;
  while (pos < ansi.size()) {
    const std::size_t ascii = AsciiRun(ansi, pos);
    out.append(ansi, pos, ascii - pos);
    if (ascii >= ansi.size()) break;
    AppendUtf8(out, kHigh[static_cast<unsigned char>(ansi[ascii]) - 0x80]);
    pos = ascii + 1;
  }
  return Utf8String(std::move(out));
}

AnsiString UpperCase1250(std::string_view ansi) {
  const ByteTable& t = UpperTable();
  AnsiString out(ansi);
  for (char& ch : out) ch = static_cast<char>(t[static_cast<unsigned char>(ch)]);
  return out;
}

bool SameText1250(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const ByteTable& t = UpperTable();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (t[static_cast<unsigned char>(a[i])] != t[static_cast<unsigned char>(b[i])]) return false;
  return true;
}

std::optional<char32_t> NextUtf8(std::string_view utf8, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(utf8[pos++]);
  int extra;
  char32_t cp;
  if (lead < 0x80) {
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  for (int n = 0; n < extra; ++n, ++pos) {
    if (pos >= utf8.size()) return std::nullopt;
    const auto c = static_cast<unsigned char>(utf8[pos]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[extra] || cp > 0x10FFFF) return std::nullopt;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace kv
