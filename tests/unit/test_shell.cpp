#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/console_text.h"
#include "platform/desktop/shell.h"
#include "platform/log.h"
#include "platform/own_environment.h"
#include "platform/text.h"
#include "platform/wine_setup.h"
#include "tests/support/env_var.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;
using namespace kv;
using test::EnvVar;

namespace {

// A stand-in program that records its arguments, working folder, prefix, standard input
// and session into `record` (written whole, then renamed, so a reader never sees half),
// then where its output goes, the character set its locale gives, the locale variables
// it got and two of the variables the launcher sets for itself. It says hello on standard output
// and error first.
void WriteStandIn(const fs::path& program, const fs::path& record) {
  test::WriteProgram(program, "#!/bin/sh\nout='" + record.string() + "'\n" + R"sh(
echo "out of $(basename "$0")"; echo "err of $(basename "$0")" >&2
stdout=$(readlink /proc/$$/fd/1); stderr=$(readlink /proc/$$/fd/2)
{
  for a in "$@"; do printf 'arg=%s\n' "$a"; done
  printf 'cwd=%s\n' "$(pwd)"
  printf 'prefix=%s\n' "$WINEPREFIX"
  printf 'stdin=%s\n' "$(readlink /proc/$$/fd/0)"
  set -- $(cat /proc/$$/stat)
  printf 'session=%s\n' "$6"
  printf 'stdout=%s\nstderr=%s\n' "$stdout" "$stderr"
  printf 'charmap=%s\n' "$(locale charmap 2>/dev/null)"
  printf 'LC_ALL=%s\n' "${LC_ALL-unset}"
  printf 'LC_CTYPE=%s\n' "${LC_CTYPE-unset}"
  printf 'LANG=%s\n' "${LANG-unset}"
  printf 'QT_XCB_GL_INTEGRATION=%s\n' "${QT_XCB_GL_INTEGRATION-unset}"
  printf 'QTWEBENGINE_CHROMIUM_FLAGS=%s\n' "${QTWEBENGINE_CHROMIUM_FLAGS-unset}"
} > "$out.part" && mv "$out.part" "$out"
)sh");
}

// The value of one "name=value" line of a record.
std::string Field(const std::string& record, const std::string& name) {
  const std::size_t at = record.find("\n" + name + "=");
  if (at == std::string::npos) return "(none)";
  const std::size_t begin = at + name.size() + 2;
  return record.substr(begin, record.find('\n', begin) - begin);
}

// The record once it appears, or empty after a generous bound.
std::string WaitForRecord(const fs::path& record) {
  if (!test::PollUntil([&] { return fs::exists(record); }, std::chrono::seconds(20))) return {};
  return test::ReadFile(record);
}

class Shell : public testing::Test {
 protected:
  Shell()
      : bin_(home_.Root() / "bin"),
        path_("PATH", bin_.string() + ":" + std::getenv("PATH")),
        wine_("WINE", std::nullopt) {
    fs::create_directories(bin_);
    WriteStandIn(bin_ / "wine", home_.Root() / "wine.txt");
    WriteStandIn(bin_ / "xdg-open", home_.Root() / "xdg.txt");
  }

  std::string Expected(const std::string& args, bool wine) const {
    return args + "cwd=" + home_.Cwd().string() +
           "\nprefix=" + (wine ? home_.Prefix().string() : std::string(std::getenv("WINEPREFIX"))) +
           "\nstdin=/dev/null\n";
  }
  static std::string WithoutSession(const std::string& record) {
    const std::size_t at = record.find("session=");
    return record.substr(0, at);
  }

  test::TempHome home_;
  fs::path bin_;
  EnvVar path_;
  EnvVar wine_;
};

}  // namespace

TEST_F(Shell, ProgramsStartUnderWineWithTheirWindowsPath) {
  struct Case {
    AnsiString file;
    std::string arg;
  };
  const Case cases[] = {
      {"C:\\Games\\WoW\\wow.exe", "C:\\Games\\WoW\\wow.exe"},
      {A("C:\\Hry\\Nový klient.EXE"), "C:\\Hry\\Nový klient.EXE"},
      {"setup.Msi", "setup.Msi"},
      {"D:\\x\\run.bat", "D:\\x\\run.bat"},
  };
  for (const Case& c : cases) {
    fs::remove(home_.Root() / "wine.txt");
    ASSERT_TRUE(ShellOpen(WinPath(c.file))) << c.arg;
    const std::string record = WaitForRecord(home_.Root() / "wine.txt");
    EXPECT_EQ(WithoutSession(record), Expected("arg=" + c.arg + "\n", true));
    // Detached: the program runs in a session of its own.
    EXPECT_NE(record.find("session="), std::string::npos);
    EXPECT_EQ(record.find("session=" + std::to_string(getsid(0)) + "\n"), std::string::npos);
  }
}

TEST_F(Shell, WineVariableNamesTheProgram) {
  WriteStandIn(bin_ / "my-wine", home_.Root() / "mywine.txt");
  EnvVar wine("WINE", (bin_ / "my-wine").string());
  ASSERT_TRUE(ShellOpen(WinPath("C:\\Games\\WoW\\wow.exe")));
  EXPECT_EQ(WithoutSession(WaitForRecord(home_.Root() / "mywine.txt")),
            Expected("arg=C:\\Games\\WoW\\wow.exe\n", true));
  EXPECT_FALSE(fs::exists(home_.Root() / "wine.txt"));
}

TEST_F(Shell, InternetShortcutOpensItsUrl) {
  test::WriteFile(home_.Cwd() / "web.URL",
                  "[Other]\r\nURL=http://wrong.example/\r\n"
                  "[InternetShortcut]\r\nIconIndex=0\r\nURL=http://kelvarra.cz/stats?a=1&b\r\n");
  ASSERT_TRUE(ShellOpen(WinPath("web.url")));
  EXPECT_EQ(WithoutSession(WaitForRecord(home_.Root() / "xdg.txt")),
            Expected("arg=http://kelvarra.cz/stats?a=1&b\n", false));
}

TEST_F(Shell, OtherDocumentsOpenByTheirHostPath) {
  fs::create_directories(home_.DriveC() / "Docs");
  test::WriteFile(home_.DriveC() / "Docs" / "Čti mě.txt", "x");
  ASSERT_TRUE(ShellOpen(WinPath(A("c:\\docs\\čti mě.TXT"))));
  EXPECT_EQ(
      WithoutSession(WaitForRecord(home_.Root() / "xdg.txt")),
      Expected("arg=" + (fs::canonical(home_.DriveC()) / "Docs" / "Čti mě.txt").string() + "\n",
               false));

  fs::remove(home_.Root() / "xdg.txt");
  ASSERT_TRUE(ShellOpen(WinPath("-notes.txt")));  // relative: absolute, never taken for an option
  EXPECT_EQ(WithoutSession(WaitForRecord(home_.Root() / "xdg.txt")),
            Expected("arg=" + (home_.Cwd() / "-notes.txt").string() + "\n", false));
}

TEST_F(Shell, ProgramsGetAUtf8CharacterType) {
  // Wine decodes the UTF-8 path it is given by its locale; under "C" a folder such as
  // C:\\Hry\\Světy WoW is not found. Each case: the launcher's LC_ALL, LC_CTYPE and LANG
  // (null: unset), then what the program gets.
  struct Case {
    const char* all;
    const char* ctype;
    const char* lang;
    std::string gotAll, gotCtype;
  };
  const char* kMissing = "xx_YY.UTF-8";  // a locale this system lacks
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "unset", "C.UTF-8"},
      {nullptr, nullptr, "C", "unset", "C.UTF-8"},
      {nullptr, "POSIX", "C.UTF-8", "unset", "C.UTF-8"},
      {"C", nullptr, "C.UTF-8", "unset", "C.UTF-8"},
      {nullptr, nullptr, "C.UTF-8", "unset", "unset"},     // already UTF-8: untouched
      {"C.UTF-8", "C", nullptr, "C.UTF-8", "C"},           // LC_ALL wins
      {nullptr, nullptr, kMissing, "C.UTF-8", "C.UTF-8"},  // would fall back to "C"
      {"C", nullptr, kMissing, "C.UTF-8", "C.UTF-8"},
  };
  for (const Case& c : cases) {
    const auto opt = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
    EnvVar all("LC_ALL", opt(c.all)), ctype("LC_CTYPE", opt(c.ctype)), lang("LANG", opt(c.lang));
    const std::string name = std::string(c.all ? c.all : "-") + "/" + (c.ctype ? c.ctype : "-") +
                             "/" + (c.lang ? c.lang : "-");
    fs::remove(home_.Root() / "wine.txt");
    ASSERT_TRUE(ShellOpen(WinPath(A("C:\\Hry\\Světy WoW\\wow.exe")))) << name;
    const std::string record = WaitForRecord(home_.Root() / "wine.txt");
    EXPECT_EQ(Field(record, "charmap"), "UTF-8") << name;
    EXPECT_EQ(Field(record, "LC_ALL"), c.gotAll) << name;
    EXPECT_EQ(Field(record, "LC_CTYPE"), c.gotCtype) << name;
    EXPECT_EQ(Field(record, "LANG"), c.lang ? c.lang : "unset") << name;
  }
}

TEST_F(Shell, ProgramsGetTheEnvironmentTheLauncherCameWith) {
  // The launcher draws without GL and gives its web engine flags of its own; a program it
  // starts (a Qt program through xdg-open) must not inherit that.
  EnvVar gl("QT_XCB_GL_INTEGRATION", std::nullopt);
  EnvVar flags("QTWEBENGINE_CHROMIUM_FLAGS", "--user-flag");
  SetForLauncherOnly("QT_XCB_GL_INTEGRATION", "none");
  SetForLauncherOnly("QTWEBENGINE_CHROMIUM_FLAGS", "--user-flag --disable-gpu");
  SetForLauncherOnly("QTWEBENGINE_CHROMIUM_FLAGS", "--user-flag --disable-gpu --again");
  EXPECT_STREQ(std::getenv("QT_XCB_GL_INTEGRATION"), "none");
  fs::create_directories(home_.DriveC() / "Hry");
  test::WriteFile(home_.DriveC() / "Hry" / "napoveda.htm", "x");
  for (const char* file : {"C:\\Hry\\wow.exe", "C:\\Hry\\napoveda.htm"}) {
    const fs::path record =
        home_.Root() / (std::string(file).ends_with(".exe") ? "wine.txt" : "xdg.txt");
    fs::remove(record);
    ASSERT_TRUE(ShellOpen(WinPath(A(file)))) << file;
    const std::string got = WaitForRecord(record);
    EXPECT_EQ(Field(got, "QT_XCB_GL_INTEGRATION"), "unset") << file;
    EXPECT_EQ(Field(got, "QTWEBENGINE_CHROMIUM_FLAGS"), "--user-flag") << file;
  }
}

// The log once it holds `text`, or what it holds after a generous bound: the output
// reaches it through a relay of its own.
std::string WaitForLog(const std::string& text) {
  const std::string log = log::FilePath().str();
  std::string content;
  test::PollUntil(
      [&] {
        content = fs::exists(log) ? test::ReadFile(log) : "";
        return content.find(text) != std::string::npos;
      },
      std::chrono::seconds(20));
  return content;
}

TEST_F(Shell, OutputGoesToTheLauncherLog) {
  // A program holding the launcher's standard output would keep a reader of it waiting
  // until the game ends.
  ASSERT_TRUE(ShellOpen(WinPath("C:\\Games\\WoW\\wow.exe")));
  const std::string record = WaitForRecord(home_.Root() / "wine.txt");
  for (const char* stream : {"stdout", "stderr"}) {
    EXPECT_NE(Field(record, stream), fs::read_symlink("/proc/self/fd/1").string()) << stream;
    EXPECT_NE(Field(record, stream), fs::read_symlink("/proc/self/fd/2").string()) << stream;
  }
  const std::string text = WaitForLog("err of wine\n");
  EXPECT_NE(text.find("out of wine\n"), std::string::npos) << text;
  EXPECT_NE(text.find("err of wine\n"), std::string::npos) << text;
}

TEST_F(Shell, ConsoleCodePageLinesReachTheLogAsUtf8) {
  // A Windows program under Wine prints in the OEM code page of the player's locale, Wine
  // itself in UTF-8. Czech, compiled into a folder of the test's own.
  const fs::path locales = home_.Root() / "locales";
  fs::create_directories(locales);
  ASSERT_EQ(std::system(("localedef -i cs_CZ -f UTF-8 '" + (locales / "cs_CZ.UTF-8").string() + "'").c_str()), 0);
  EnvVar locpath("LOCPATH", locales.string()), all("LC_ALL", std::nullopt),
      ctype("LC_CTYPE", std::nullopt), lang("LANG", "cs_CZ.UTF-8");
  // "Příliš žluťoučký kůň" in code page 852, a UTF-8 line of Wine's, a long line without
  // its end, then a closing line.
  test::WriteProgram(bin_ / "wine", R"sh(#!/bin/sh
printf 'P\375\241li\347 \247lu\234ou\237k\354 k\205\345\r\n'
printf 'fixme:file: C:\\Hry\\Světy\n' >&2
head -c 70000 /dev/zero | tr '\0' '\205'; printf '\n'
printf 'konec\n'
)sh");
  ASSERT_TRUE(ShellOpen(WinPath("C:\\Games\\WoW\\wow.exe")));
  const std::string text = WaitForLog("konec\n");
  EXPECT_NE(text.find("Příliš žluťoučký kůň\r\n"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("fixme:file: C:\\Hry\\Světy\n"), std::string::npos) << text.substr(0, 400);
  std::string longLine;
  for (int i = 0; i < 70000; ++i) longLine += "ů";
  EXPECT_NE(text.find(longLine + "\n"), std::string::npos);
  std::size_t pos = 0, broken = 0;
  while (pos < text.size())
    if (!NextUtf8(text, pos)) ++broken;
  EXPECT_EQ(broken, 0u);
  // One code page per language, as Wine has it.
  for (const auto& [locale, page] : {std::pair{"cs_CZ.UTF-8", "CP852"}, {"sk_SK", "CP852"},
                                     {"ru_RU.UTF-8", "CP866"}, {"de_DE.UTF-8@euro", "CP850"},
                                     {"en_US.UTF-8", "CP437"}, {"en_GB.UTF-8", "CP850"},
                                     {"C.UTF-8", "CP437"}, {"zh_TW.UTF-8", "CP950"}})
    EXPECT_STREQ(ConsoleCodePage(locale), page) << locale;
}

TEST_F(Shell, FailedStartsAreReported) {
  test::WriteFile(bin_ / "not-executable", "#!/bin/sh\n");
  test::WriteFile(home_.Cwd() / "empty.url", "[InternetShortcut]\nIconIndex=0\n");
  // Each failed start leaves one line naming what could not be started and why.
  const auto logged = [] {
    std::string text =
        fs::exists(log::FilePath().str()) ? test::ReadFile(log::FilePath().str()) : "";
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::string last = text.substr(text.rfind('\n') + 1);  // npos + 1 is 0
    const std::size_t level = last.find(" error ");
    return level == std::string::npos ? last : last.substr(level);
  };
  const std::string noWine = (home_.Root() / "no-such-wine").string();
  const std::string notExecutable = (bin_ / "not-executable").string();
  {
    EnvVar wine("WINE", noWine);
    EXPECT_FALSE(ShellOpen(WinPath("C:\\wow.exe")));
    EXPECT_EQ(logged(), " error [shell] cannot start " + noWine +
                            " \"C:\\wow.exe\": No such file or directory");
  }
  {
    EnvVar wine("WINE", notExecutable);
    EXPECT_FALSE(ShellOpen(WinPath("C:\\wow.exe")));  // exec itself fails
    EXPECT_EQ(logged(), " error [shell] cannot start " + notExecutable +
                            " \"C:\\wow.exe\": Permission denied");
  }
  EXPECT_FALSE(ShellOpen(WinPath("empty.url")));
  EXPECT_EQ(logged(), " error [shell] cannot open empty.url: it names no URL");
  EXPECT_FALSE(ShellOpen(WinPath("missing.url")));
  EXPECT_EQ(logged(), " error [shell] cannot open missing.url: File not found");
  fs::remove(bin_ / "xdg-open");
  EnvVar path("PATH", bin_.string());
  EXPECT_FALSE(ShellOpen(WinPath("readme.txt")));
  EXPECT_EQ(logged(), " error [shell] cannot start xdg-open \"" +
                          (home_.Cwd() / "readme.txt").string() + "\": No such file or directory");
}

namespace {

// A Windows program's headers, enough for the loader to tell its machine.
void WritePe(const fs::path& file, unsigned machine) {
  std::string bytes(0x46, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3c] = 0x40;
  bytes.replace(0x40, 4, std::string("PE\0\0", 4));
  bytes[0x44] = static_cast<char>(machine & 0xff);
  bytes[0x45] = static_cast<char>(machine >> 8);
  test::WriteFile(file, bytes);
}

}  // namespace

// Where a game runs: a host path inside a prefix of its own (as Lutris, Bottles and Heroic
// keep them) runs in that prefix; a Windows path, or a host path in no prefix, in the
// launcher's: the environment's, else the stored one, else ~/.wine. The stored Wine program
// is used while WINE names none.
TEST_F(Shell, AGameRunsInThePrefixItLivesIn) {
  const fs::path own = home_.Root() / "Games" / "wow";
  test::WriteFile(own / "system.reg", "WINE REGISTRY Version 2\n");
  test::WriteFile(own / "drive_c" / "WoW" / "wow.exe", "");
  test::WriteFile(home_.Root() / "elsewhere" / "wow.exe", "");
  const fs::path stored = home_.Root() / "stored-prefix";
  struct Case {
    std::string file;
    std::optional<std::string> environment;  // WINEPREFIX
    fs::path prefix;
  } cases[] = {
      {(own / "drive_c" / "WoW" / "wow.exe").string(), home_.Prefix().string(), own},
      {(own / "drive_c" / "WoW" / "wow.exe").string(), std::nullopt, own},
      {"C:\\Games\\WoW\\wow.exe", std::nullopt, stored},
      {(home_.Root() / "elsewhere" / "wow.exe").string(), std::nullopt, stored},
      {"C:\\Games\\WoW\\wow.exe", home_.Prefix().string(), home_.Prefix()},
  };
  WriteStandIn(bin_ / "stored-wine", home_.Root() / "stored.txt");
  UseStoredWineSetup({HostPath(stored.string()), HostPath((bin_ / "stored-wine").string())});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.environment ? " with WINEPREFIX" : ""));
    EnvVar prefix("WINEPREFIX", c.environment);
    fs::remove(home_.Root() / "stored.txt");
    OpenGame(WinPath(FromUtf8(Utf8String(c.file))));
    EXPECT_EQ(Field(WaitForRecord(home_.Root() / "stored.txt"), "prefix"), c.prefix.string());
  }
  UseStoredWineSetup({});
  EXPECT_FALSE(fs::exists(home_.Root() / "wine.txt"));  // the stored program, not PATH's wine
}

// What Wine cannot start is told (in the log too) instead of a silent failure: no Wine
// program; a 32-bit game and a Wine build whose modules have no 32-bit part; a Wine that ends
// at once with an error. A build with its 32-bit part, a 64-bit game, a layout of unknown
// kind and a game file that is not there start as before.
TEST_F(Shell, AGameWineCannotStartIsToldBeforeOrRightAfterTheStart) {
  const fs::path game = home_.DriveC() / "Games" / "WoW";
  WritePe(game / "wow32.exe", 0x14c);
  WritePe(game / "wow64.exe", 0x8664);
  const fs::path builds = home_.Root() / "builds";
  const auto build = [&](const std::string& name, bool i386) {
    const fs::path wine = builds / name / "bin" / "wine";
    WriteStandIn(wine, home_.Root() / "wine.txt");
    fs::create_directories(builds / name / "lib" / "wine" / "x86_64-windows");
    if (i386) test::WriteFile(builds / name / "lib" / "wine" / "i386-windows" / "ntdll.dll", "");
    return wine.string();
  };
  const std::string only64 = build("wine-64", false), both = build("wine-wow64", true);
  const std::string failing = (bin_ / "failing-wine").string();
  test::WriteProgram(failing, "#!/bin/sh\necho 'wine: could not load kernel32.dll' >&2\nexit 3\n");
  struct Case {
    std::string wine;
    const char* file;
    const char* told;  // in the message, or null: started
  } cases[] = {
      {only64, "wow32.exe", "32bitový program a Wine"},
      {only64, "wow64.exe", nullptr},
      {both, "wow32.exe", nullptr},
      {(bin_ / "wine").string(), "wow32.exe", nullptr},  // no modules beside it: not known
      {(home_.Root() / "no-wine").string(), "wow64.exe", "nebyl nalezen"},
      {failing, "wow64.exe", "skončilo hned po spuštění s chybou (3)"},
      {(home_.Root() / "no-wine").string(), "missing.exe", nullptr},  // not reported
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wine + " " + c.file);
    EnvVar wine("WINE", c.wine);
    fs::remove(home_.Root() / "wine.txt");
    const WinPath file(AnsiString("C:\\Games\\WoW\\") + c.file);
    if (!c.told) {
      EXPECT_NO_THROW(OpenGame(file));
      if (c.file != std::string("missing.exe")) {
        EXPECT_NE(WaitForRecord(home_.Root() / "wine.txt"), "");
      }
      continue;
    }
    try {
      OpenGame(file);
      ADD_FAILURE() << "not told";
    } catch (const WineStartError& e) {
      const std::string message = ToUtf8(AnsiString(e.what())).str();
      EXPECT_NE(message.find(c.told), std::string::npos) << message;
      EXPECT_NE(test::ReadFile(log::FilePath().str()).find(message), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(home_.Root() / "wine.txt"));
  }
}
