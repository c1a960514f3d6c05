#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

using namespace kv;

TEST(Text, RoundTripsEveryDefinedByte) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string utf8 = ToUtf8(one);
    if (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98) {
      EXPECT_EQ(utf8, "\xEF\xBF\xBD") << "byte " << b;
      EXPECT_EQ(FromUtf8(utf8), "?");
    } else {
      EXPECT_EQ(FromUtf8(utf8), one) << "byte " << b;
    }
  }
}

TEST(Text, KnownMappings) {
  struct Case { const char* utf8; const char* ansi; };
  const Case cases[] = {
      {"umístění", "um\xEDst\xEC" "n\xED"},
      {"Připojit na KvR!", "P\xF8ipojit na KvR!"},
      {"€", "\x80"},
      {"ů", "\xF9"},
      {"Ž", "\x8E"},
      {"˙", "\xFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(A(c.utf8), c.ansi) << c.utf8;
    EXPECT_EQ(ToUtf8(c.ansi), c.utf8) << c.utf8;
  }
}

TEST(Text, UnmappableAndBrokenUtf8BecomeQuestionMarks) {
  EXPECT_EQ(FromUtf8("a\xE2\x88\x9E" "b"), "a?b");        // ∞ is not in the code page
  EXPECT_EQ(FromUtf8("\xF0\x9F\x98\x80"), "?");            // outside the BMP
  EXPECT_EQ(FromUtf8("x\xC3"), "x?");                      // cut short
  EXPECT_EQ(FromUtf8("\xC3(z"), "?(z");                    // bad continuation
  EXPECT_EQ(FromUtf8("\xC0\xAF"), "??");                   // overlong
  EXPECT_EQ(FromUtf8("\xED\xA0\x80"), "?");                // surrogate
  EXPECT_EQ(FromUtf8("\xEF\xBF\xBD"), "?");                // U+FFFD has no byte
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
