#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

using namespace kv;

TEST(Text, RoundTripsEveryDefinedByte) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const Utf8String utf8 = ToUtf8(one);
    if (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98) {
      EXPECT_EQ(utf8.str(), "\xEF\xBF\xBD") << "byte " << b;
      EXPECT_EQ(FromUtf8(utf8), "?");
    } else {
      EXPECT_EQ(FromUtf8(utf8), one) << "byte " << b;
    }
  }
}

TEST(Text, KnownMappings) {
  struct Case {
    const char* utf8;
    const char* ansi;
  };
  const Case cases[] = {
      {"umístění",
       "um\xEDst\xEC"
       "n\xED"},
      {"Připojit na KvR!", "P\xF8ipojit na KvR!"},
      {"€", "\x80"},
      {"ů", "\xF9"},
      {"Ž", "\x8E"},
      {"˙", "\xFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(A(c.utf8), c.ansi) << c.utf8;
    EXPECT_EQ(ToUtf8(c.ansi).str(), c.utf8) << c.utf8;
  }
}

TEST(Text, UnmappableAndBrokenUtf8BecomeQuestionMarks) {
  EXPECT_EQ(FromUtf8("a\xE2\x88\x9E"
                     "b"),
            "a?b");                              // ∞ is not in the code page
  EXPECT_EQ(FromUtf8("\xF0\x9F\x98\x80"), "?");  // outside the BMP
  EXPECT_EQ(FromUtf8("x\xC3"), "x?");            // cut short
  EXPECT_EQ(FromUtf8("\xC3(z"), "?(z");          // bad continuation
  EXPECT_EQ(FromUtf8("\xC0\xAF"), "??");         // overlong
  EXPECT_EQ(FromUtf8("\xED\xA0\x80"), "?");      // surrogate
  EXPECT_EQ(FromUtf8("\xEF\xBF\xBD"), "?");      // U+FFFD has no byte
}

TEST(Text, UpperCaseCoversEveryLetterOfTheCodePage) {
  const std::string lower = A("abcxyzčřůáěšžýíéúďťňóľĺŕąęłśźżćńőűüöäşţăâîçë");
  const std::string upper = A("ABCXYZČŘŮÁĚŠŽÝÍÉÚĎŤŇÓĽĹŔĄĘŁŚŹŻĆŃŐŰÜÖÄŞŢĂÂÎÇË");
  ASSERT_EQ(lower.find('?'), std::string::npos);
  EXPECT_EQ(UpperCase1250(lower), upper);
  EXPECT_EQ(UpperCase1250(upper), upper);
  // No single capital in the code page, and not letters at all.
  const std::string stay = A("ßµ÷0-_ ") + std::string("\x9B\xFF\x81", 3);
  EXPECT_EQ(UpperCase1250(stay), stay);
}

TEST(Text, SameTextIgnoresCase) {
  EXPECT_TRUE(SameText1250(A("umístění"), A("UMÍSTĚNÍ")));
  EXPECT_TRUE(SameText1250("Software", "SOFTWARE"));
  EXPECT_TRUE(SameText1250("", ""));
  EXPECT_FALSE(SameText1250(A("umístění"), A("umisteni")));
  EXPECT_FALSE(SameText1250("abc", "abcd"));
  EXPECT_FALSE(SameText1250(A("ß"), "SS"));
}

// Where reading resumes after each sequence tells the callers that go on past a broken one
// (FromUtf8, the registry writer) what they skip.
TEST(Text, NextUtf8ReadsOneSequenceAndSaysWhereTheNextStarts) {
  struct Case {
    std::string bytes;
    std::optional<char32_t> cp;
    std::size_t next;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC3\xADx", 0xED, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xED\xA0\x80", 0xD800, 3},            // a lone surrogate's form is read as it stands
      {"\x80z", std::nullopt, 1},             // stray continuation byte
      {"\xC0\xAF", std::nullopt, 1},          // lead of an overlong form only
      {"\xE0\x80\xAF", std::nullopt, 3},      // overlong three-byte form, all taken
      {"\xF4\x90\x80\x80", std::nullopt, 4},  // beyond U+10FFFF
      {"\xE2\x82(", std::nullopt, 2},         // bad continuation: stops before it
      {"\xE2\x82", std::nullopt, 2},          // cut short at the end
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(NextUtf8(c.bytes, pos), c.cp) << testing::PrintToString(c.bytes);
    EXPECT_EQ(pos, c.next) << testing::PrintToString(c.bytes);
  }
}

TEST(Text, AppendUtf8WritesWhatNextUtf8Reads) {
  for (char32_t cp : {U'\0', U'~', char32_t(0x80), char32_t(0x7FF), char32_t(0x800),
                      char32_t(0xFFFF), char32_t(0x10000), char32_t(0x10FFFF)}) {
    std::string out;
    AppendUtf8(out, cp);
    std::size_t pos = 0;
    EXPECT_EQ(NextUtf8(out, pos), cp) << std::hex << static_cast<unsigned long>(cp);
    EXPECT_EQ(pos, out.size()) << std::hex << static_cast<unsigned long>(cp);
  }
}

TEST(Text, TrimAndSplitLines) {
  EXPECT_EQ(Trim(" \t url = x \r"), "url = x");
  EXPECT_EQ(Trim(" \t\r "), "");
  EXPECT_EQ(Trim(""), "");
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(SplitLines("a\r\nb\n\nc"), (Lines{"a", "b", "", "c"}));
  EXPECT_EQ(SplitLines("a\n"), (Lines{"a"}));  // a final LF starts no empty line
  EXPECT_EQ(SplitLines("a\r"), (Lines{"a"}));
  EXPECT_EQ(SplitLines("a\rb"), (Lines{"a\rb"}));  // a lone CR is no line end
  EXPECT_EQ(SplitLines(""), Lines{});
}
