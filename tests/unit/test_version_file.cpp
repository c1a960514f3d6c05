/*
 * Checks ReadLastLine on files in a temporary home and CompareVersionText on pairs of strings. The
 * reading test writes a case's bytes, presets the value and compares what the read leaves in it,
 * while the failure test expects an IoError and an untouched value. The comparison test looks only
 * at the sign of the result, in both directions.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "tests/support/test_env.h"
#include "update/version_file.h"

namespace kv {
namespace {

// The before text is what the variable holds going in, so a case can tell a line read as empty
// from no line read at all: "2.3\r\n\r\n" turns "x" into "", while an empty file leaves "1.7"
// alone.
struct LineCase {
  const char* name;
  std::string bytes;
  std::string before;
  std::string expected;
};

TEST(ReadLastLine, FollowsTheLineRules) {
  const LineCase cases[] = {
      {"empty file keeps an empty value", "", "", ""},
      {"empty file keeps an earlier value", "", "1.7", "1.7"},
      {"CR LF ending", "2.3\r\n", "x", "2.3"},
      {"LF ending", "2.3\n", "x", "2.3"},
      {"no ending", "2.3", "x", "2.3"},
      {"empty last line", "2.3\r\n\r\n", "x", ""},
      {"two lines", "2.1\r\n2.3", "x", "2.3"},
      {"stray CR dropped", "2.3\r4", "x", "2.34"},
      {"Ctrl-Z inside a line",
       "2.3\x1a"
       "abc\n2.4",
       "x", "2.4"},
      {"Ctrl-Z ends the line's content",
       "2.1\n2.3\x1a"
       "junk\n",
       "x", "2.3"},
      {"Ctrl-Z at the start",
       "\x1a"
       "2.3\n",
       "1.0", "1.0"},
      {"Ctrl-Z where a line begins",
       "2.1\n\x1a"
       "2.3\n",
       "x", "2.1"},
      {"bytes kept as they are", " 2.3 \t\n", "x", " 2.3 \t"},
      {"cp1250 bytes", "verze \xe8\n", "x", "verze \xe8"},
      {"long line", std::string(100000, '9') + "\n", "x", std::string(100000, '9')},
  };
  test::TempHome home;
  for (const auto& c : cases) {
    // Written into the home's Cwd because the read below names the file by a relative path.
    test::WriteFile(home.Cwd() / "v.txt", c.bytes);
    AnsiString value = c.before;
    ReadLastLine(WinPath("v.txt"), value);
    EXPECT_EQ(value, c.expected) << c.name;
  }
}

TEST(ReadLastLine, MissingFileRaisesAndKeepsTheValue) {
  test::TempHome home;
  AnsiString value = "2.2";
  try {
    ReadLastLine(WinPath("missing.txt"), value);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.ErrorCode(), 2);
  }
  EXPECT_EQ(value, "2.2");
}

// Reduces a result to -1, 0 or 1, so the test does not depend on its magnitude.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareVersionText, OrdinalByteOrder) {
  struct Case {
    std::string a, b;
    int order;
  } cases[] = {
      {"2.10", "2.2", -1}, {" 2.3", "2.2", -1}, {"2.2", "2.2", 0},      {"2.2", "2.2a", -1},
      {"2.2.1", "2.2", 1}, {"2.2 ", "2.2", 1},  {"3", "2.2", 1},        {"a", "2.2", 1},
      {"", "2.2", -1},     {"", "", 0},         {"", "\x01", -1},       {"1.10", "1.9", -1},
      {"\x80", "z", 1},    {"\xe8", "~", 1},    {"2.2", "2.2\xff", -1}, {"A", "a", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareVersionText(c.a, c.b)), c.order)
        << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(Sign(CompareVersionText(c.b, c.a)), -c.order)
        << '"' << c.b << "\" vs \"" << c.a << '"';
  }
}

}  // namespace
}  // namespace kv
