// Wine's registry text format: escapes, round trips, continuation lines, damaged input.
#include <gtest/gtest.h>

#include "platform/store/wine_registry_format.h"

namespace kv::reg {
namespace {

const std::string kHeader = "WINE REGISTRY Version 2\n";

// The text of a one-value file whose string data is `body` as written between quotes.
std::string ParseString(const std::string& body) {
  const File f = Parse(kHeader + "\n[K]\n\"v\"=\"" + body + "\"\n");
  return f.keys.at(0).values.at(0).text;
}

TEST(RegFile, StringEscapesAreRead) {
  const struct {
    std::string file;
    std::string text;
  } cases[] = {
      {R"(a\\b)", "a\\b"},
      {R"(say \"hi\")", "say \"hi\""},
      {R"(\a\b\t\n\v\f\r\e)", "\a\b\t\n\v\f\r\x1b"},
      {R"(\101\0123)", "A\n3"},  // octal takes at most three digits
      {R"(x\0y)", std::string("x\0y", 3)},
      {R"(\x41\x10d)", "A\xc4\x8d"},  // 1 to 4 hex digits
      {R"(\x010dx)", "\xc4\x8dx"},    // "x" is no hex digit
      {R"(\x10dab)",
       "\xe1\x83\x9a"
       "b"},                                     // greedy: 4 digits at most
      {R"(\xd83d\xde00)", "\xf0\x9f\x98\x80"},   // a surrogate pair joins
      {"\xc4\x8d\xc5\xa1", "\xc4\x8d\xc5\xa1"},  // raw UTF-8 as Wine 8 reads it
      {R"(\[\]\q)", "[]q"},                      // any other character stands for itself
      {R"(\xg)", "xg"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseString(c.file), c.text) << c.file;
}

TEST(RegFile, EscapesAreWrittenInTheSafeForm) {
  const struct {
    std::string text;
    std::string file;
  } cases[] = {
      {"C:\\Hry\\", R"(C:\\Hry\\)"},
      {"a\"b", R"(a\"b)"},
      {"\t\n\x1b", R"(\t\n\e)"},
      {std::string("\x01\0"
                   "7",
                   3),
       R"(\001\0007)"},
      {"\xc4\x8d"
       "e",
       R"(\x010de)"},  // always four hex digits
      {"\xf0\x9f\x98\x80", R"(\xd83d\xde00)"},
      {"\xed\xa0\xbd", R"(\xd83d)"},  // a lone surrogate survives
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Escape(c.text, "\""), c.file);
    EXPECT_EQ(ParseString(c.file), c.text) << c.file;
  }
  EXPECT_EQ(Escape("a[b]\"", "[]"), R"(a\[b\]")");
}

// A file as Wine and this layer write it: comments, #arch, stamps, #time, every value form,
// a key and a value named in Czech, a wrapped hex value.
const std::string kSample =
    kHeader +
    ";; All keys relative to \\\\Machine\n"
    "#arch=win64\n"
    "\n[Software\\\\Wow6432Node\\\\Blizzard Entertainment\\\\World of Warcraft] 1700000000\n"
    "#time=1da1234567890ab\n"
    "\"InstallPath\"=\"C:\\\\Program Files\\\\World of Warcraft\\\\\"\n"
    "@=\"default\"\n"
    "\"Path\"=str(2):\"%SystemRoot%\\\\system32\"\n"
    "\"List\"=str(7):\"a\\000b\\000\"\n"
    "\"Count\"=dword:fffffffe\n"
    "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
    "  16,17,18\n"
    "\"Q\"=hex(b):01,00,00,00,00,00,00,00\n"
    "\"Empty\"=hex:\n"
    "\n[Software\\\\quillbyte\\\\Kelvarra client pack\\\\um\\x00edst\\x011bn\\x00ed]\n"
    "#class=\"x\"\n"
    "\"um\\x00edst\\x011bn\\x00ed\"=\"Z:\\\\home\\\\hr\\x00e1\\x010d\"\n";

TEST(RegFile, WineFileRoundTripsByteForByte) {
  const File f = Parse(kSample);
  EXPECT_EQ(Write(f), kSample);
  EXPECT_EQ(f.Arch(), "win64");
  ASSERT_EQ(f.keys.size(), 2u);

  const Key& wow = f.keys[0];
  EXPECT_EQ(wow.path, "Software\\Wow6432Node\\Blizzard Entertainment\\World of Warcraft");
  EXPECT_EQ(wow.stamp, 1700000000);
  EXPECT_EQ(wow.time, "1da1234567890ab");
  ASSERT_EQ(wow.values.size(), 8u);
  EXPECT_EQ(wow.values[0].text, "C:\\Program Files\\World of Warcraft\\");
  EXPECT_EQ(wow.values[1].name, "");
  EXPECT_EQ(wow.values[2].type, REG_EXPAND_SZ);
  EXPECT_EQ(wow.values[3].type, REG_MULTI_SZ);
  EXPECT_EQ(wow.values[4].dword, 0xfffffffeu);
  EXPECT_EQ(wow.values[5].bytes.size(), 25u);
  EXPECT_EQ(wow.values[5].bytes[24], '\x18');
  EXPECT_EQ(wow.values[6].type, 0xbu);
  EXPECT_EQ(wow.values[7].bytes, "");

  const Key& czech = f.keys[1];
  EXPECT_EQ(czech.path,
            "Software\\quillbyte\\Kelvarra client pack\\um\xc3\xad"
            "st\xc4\x9bn\xc3\xad");
  EXPECT_FALSE(czech.stamp);
  EXPECT_EQ(czech.extra, std::vector<std::string>{"#class=\"x\""});
  EXPECT_EQ(czech.values[0].name,
            "um\xc3\xad"
            "st\xc4\x9bn\xc3\xad");
  EXPECT_EQ(czech.values[0].text, "Z:\\home\\hr\xc3\xa1\xc4\x8d");
}

TEST(RegFile, BuiltFileRoundTrips) {
  File f = NewFile(";; test", "win32");
  Key k;
  k.path = "A\\[B]";
  k.Touch(1700000000);
  k.values.push_back(Value::String("s", "\xc4\x8d\n"));
  k.values.push_back(Value::Dword("d", 7));
  Value hex;
  hex.name = "h";
  hex.type = 0x100;
  hex.form = Value::Form::Hex;
  hex.bytes = std::string(200, '\xab');  // several continuation lines
  k.values.push_back(hex);
  f.keys.push_back(k);
  EXPECT_EQ(Parse(Write(f)), f);
  EXPECT_EQ(k.time, "1da1747c66d0000");  // FILETIME of 1700000000
}

TEST(RegFile, ContinuationLinesMayBeSpacedFreely) {
  const File f = Parse(kHeader + "[K]\n\"b\"=hex:01, 02,\\\n\t03 ,\\  \n  4\n\"after\"=dword:1\n");
  ASSERT_EQ(f.keys[0].values.size(), 2u);
  EXPECT_EQ(f.keys[0].values[0].bytes, std::string("\x01\x02\x03", 3) + "\x04");
  EXPECT_EQ(f.keys[0].values[1].dword, 1u);
}

TEST(RegFile, CrLfLinesAreRead) {
  const File f = Parse("WINE REGISTRY Version 2\r\n[K]\r\n\"v\"=\"x\"\r\n");
  EXPECT_EQ(f.keys[0].values[0].text, "x");
}

TEST(RegFile, DamagedInputNamesItsLine) {
  const struct {
    std::string text;
    int line;
  } cases[] = {
      {"", 1},
      {"REGEDIT4\n[K]\n", 1},
      {kHeader + "\n\"v\"=\"x\"\n", 3},  // a value before any key
      {kHeader + "[K\n", 2},             // a key without its ']'
      {kHeader + "[K] 12x\n", 2},
      {kHeader + "[K]\n\"v\"=\"abc\n", 3},  // a cut string
      {kHeader + "[K]\n\"v\"=\"a\\\n", 3},
      {kHeader + "[K]\n\"v\"=dword:zz\n", 3},
      {kHeader + "[K]\n\"v\"=hex:01,0g\n", 3},
      {kHeader + "[K]\n\"v\"=hex:01,\\\n", 3},  // continued past the end
      {kHeader + "[K]\n\"v\"=hex(:01\n", 3},
      {kHeader + "[K]\n\"v\"=qword:1\n", 3},
      {kHeader + "[K]\n\"v\"\n", 3},
      {kHeader + "[K]\n\"v\"=\"x\" junk\n", 3},
      {kHeader + "[K]\n\"v\"=\"\xff\"\n", 3},  // not UTF-8
      {kHeader + "[K]\ngarbage\n", 3},
  };
  for (const auto& c : cases) {
    try {
      Parse(c.text);
      ADD_FAILURE() << "parsed: " << c.text;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace kv::reg
