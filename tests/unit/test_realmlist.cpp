/*
 * Checks how the path of the game and its realmlist files is built, how the server line is written
 * into both files, and how the game is then started through Wine. The tests follow one sequence:
 * the first file, the second file, the start, then the close if it is set. An error at one step
 * must keep the later ones from happening, so files, recorded starts and window calls are checked
 * together. The Launch fixture supplies the prefix, the recording wine program and the window that
 * these tests share.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/constants.h"
#include "game/connect.h"
#include "game/realmlist.h"
#include "platform/desktop/shell.h"
#include "platform/errors.h"
#include "tests/support/fake_window.h"
#include "tests/support/test_env.h"
#include "tests/support/wine_standin.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

// Spelled out here and not built with RealmlistLine, so a change in that function shows up as a
// failure.
const std::string Kelvarra = "set realmlist kelvarra.cz";

TEST(RealmlistPaths, JoinWithOneSeparator) {
  struct Case {
    AnsiString folder, name, joined;
  };
  // An empty folder adds no separator, so the name stays relative. A host path is joined with a
  // slash, but a backslash already at its end counts as the separator and no second one is added.
  const std::vector<Case> cases = {
      {"", "wow.exe", "wow.exe"},
      {"C:\\Games\\WoW", "wow.exe", "C:\\Games\\WoW\\wow.exe"},
      {"C:\\Games\\WoW\\", "wow.exe", "C:\\Games\\WoW\\wow.exe"},
      {"D:\\", "realmlist.wtf", "D:\\realmlist.wtf"},
      {"C:\\a/b", "x", "C:\\a/b\\x"},  // a slash is no separator in a Windows path
      {"/games/wow", "wow.exe", "/games/wow/wow.exe"},
      {"/games/wow/", "wow.exe", "/games/wow/wow.exe"},
      {"/games/wow\\", "wow.exe", "/games/wow\\wow.exe"},
  };
  for (const Case& c : cases) EXPECT_EQ((WinPath(c.folder) / c.name).text(), c.joined) << c.folder;
}

TEST(RealmlistPaths, ExeFolder) {
  struct Case {
    AnsiString file, folder;
  };
  // The cut is at the last separator, which is normally dropped. It stays after a drive's colon,
  // at the start of the path or after another separator: "D:\" is a drive's root, while "D:" is
  // not the same folder.
  const std::vector<Case> cases = {
      {"C:\\Games\\WoW\\wow.exe", "C:\\Games\\WoW"},
      {"D:\\wow.exe", "D:\\"},
      {"wow.exe", ""},
      {"", ""},
      {"D:wow.exe", "D:"},
      {"\\wow.exe", "\\"},
      {"C:\\Games\\\\wow.exe", "C:\\Games\\\\"},
      {"C:\\Games\\", "C:\\Games"},
      {"C:\\a/b.exe", "C:\\"},  // the slash stays part of the name in a Windows path
      {"/games/wow/wow.exe", "/games/wow"},
      {"/wow.exe", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExeFolder(WinPath(c.file)).text(), c.folder) << c.file;
}

TEST(RealmlistPaths, LineIsThePrefixAndTheHostWithNoBreak) {
  EXPECT_EQ(RealmlistLine(ProjectHost), Kelvarra);
  EXPECT_EQ(RealmlistLine(""), "set realmlist ");
  // "set", a space, "realmlist" and a space are 3 + 1 + 9 + 1 = 14 characters; the last space
  // stays even with no host.
  EXPECT_EQ(RealmlistLine("").size(), 14u);
}

// A private prefix (C:, D:, Z:), a private cwd and a `wine` stand-in first on PATH that
// records each start as one line "cwd|arg|arg...".
class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The target has to exist, as a drive link that leads nowhere is no mapping.
    fs::create_directories(home_.Root() / "d");
    fs::create_directory_symlink(home_.Root() / "d", home_.Prefix() / "dosdevices" / "d:");
  }

  fs::path Game() const { return home_.DriveC() / "Games" / "WoW"; }

  std::vector<std::string> WaitForStart(const std::string& last) const {
    return wine_.WaitForStart(last);
  }

  // Starts a marker program and checks that nothing was started before it.
  void ExpectNothingStarted() {
    // An empty record could just mean that a start has not been recorded yet. The marker gives a
    // point to wait for, and the list must then hold it alone, so a test that has already started
    // something cannot use this helper without clearing the record.
    ShellOpen(WinPath("marker.exe"));
    EXPECT_EQ(WaitForStart("marker.exe"), std::vector<std::string>{Start("marker.exe")});
  }

  std::string Start(const std::string& arg) const {
    return test::WineStandIn::Start(home_.Cwd(), {arg});
  }

  void ExpectRealmlist(const fs::path& folder, const std::string& content) {
    // Whole contents are compared, so a rest of the former text or an added line break fails.
    EXPECT_EQ(test::ReadFile(folder / "realmlist.wtf"), content);
    EXPECT_EQ(test::ReadFile(folder / "WoW473519.wtf"), content);
  }

  test::TempHome home_;
  // Built from the root of home_, so it has to be declared after it.
  test::WineStandIn wine_{home_.Root()};
  test::FakeWindow window_;
};

TEST_F(Launch, BuiltInServerRewritesBothFilesAndStartsTheGame) {
  struct Case {
    const char* folder;  // GameFolder; "@" stands for the host path of the game folder
    const char* former;  // former realmlist.wtf
    std::string wowExe;  // the path the shell is asked to start
  };
  // The former text is replaced as a whole, whatever its line breaks. The last row's start path is
  // left empty because the host path is known only at run time; the loop fills it in.
  const std::vector<Case> cases = {
      {"C:\\Games\\WoW", "set realmlist old\nset realmlist older\n", "C:\\Games\\WoW\\wow.exe"},
      {"C:\\Games\\WoW\\", "set realmlist kelvarra.cz\r\n", "C:\\Games\\WoW\\wow.exe"},
      {"@", "a\rb", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // Starts of the former round would break the comparison with exactly one start, and a second
    // file left from it would hide that this round did not write its own.
    wine_.Clear();
    const bool hostPath = c.folder[0] == '@';
    const fs::path folder = Game();
    test::WriteFile(folder / "realmlist.wtf", c.former);
    fs::remove(folder / "WoW473519.wtf");

    LauncherState state;
    state.GameFolder = hostPath ? Game().string() : c.folder;
    const std::string wowExe = hostPath ? (Game() / "wow.exe").string() : c.wowExe;
    ConnectToKelvarra(state, window_);

    ExpectRealmlist(folder, Kelvarra);
    EXPECT_EQ(WaitForStart(wowExe), std::vector<std::string>{Start(wowExe)});
  }
  EXPECT_EQ(window_.closeCount, 0);
  EXPECT_TRUE(window_.statuses.empty());
}

TEST_F(Launch, WithoutAGameFolderNothingIsWrittenOrStartedAndThePlayerIsTold) {
  // The bare names would land in the folder the launcher was started from.
  test::WriteFile(home_.Cwd() / "realmlist.wtf", "set realmlist old");
  LauncherState state;
  // Set so that a close made in spite of the missing folder would show in closeCount.
  state.CloseAfterLaunch = true;
  ConnectToKelvarra(state, window_);
  SetRealmlistToKelvarra(state, window_);
  // One message for each of the two calls.
  EXPECT_EQ(window_.messages, std::vector<AnsiString>(2, A("Není vybrána složka hry. Vyberte ji v Nastavení (F2).")));
  EXPECT_EQ(test::ReadFile(home_.Cwd() / "realmlist.wtf"), "set realmlist old");
  EXPECT_FALSE(fs::exists(home_.Cwd() / "WoW473519.wtf"));
  EXPECT_EQ(window_.closeCount, 0);
  EXPECT_TRUE(window_.statuses.empty());
  ExpectNothingStarted();
}

TEST_F(Launch, CloseAfterLaunchClosesAfterTheStartEvenWithoutTheGame) {
  fs::create_directories(Game());  // no wow.exe in it
  LauncherState state;
  state.GameFolder = "C:\\Games\\WoW\\";
  state.CloseAfterLaunch = true;
  ConnectToKelvarra(state, window_);
  ExpectRealmlist(Game(), Kelvarra);
  EXPECT_EQ(window_.closeCount, 1);
  // Waits for the start to be recorded, so that the test does not end while it may still be under
  // way.
  WaitForStart("C:\\Games\\WoW\\wow.exe");
}

// A game Wine cannot start is told through the error box; the realmlist files stay written
// and a launcher set to close after the start stays open. The server entries' command too.
TEST_F(Launch, AGameWineCannotStartRaisesAndTheLauncherStaysOpen) {
  test::WriteFile(Game() / "wow.exe", "MZ");
  test::EnvVar wine("WINE", (home_.Root() / "no-wine").string());
  LauncherState state;
  state.GameFolder = "C:\\Games\\WoW\\";
  state.CloseAfterLaunch = true;
  EXPECT_THROW(ConnectToKelvarra(state, window_), WineStartError);
  ExpectRealmlist(Game(), Kelvarra);
  // The close comes after the start, so the exception leaves before it is reached.
  EXPECT_EQ(window_.closeCount, 0);

  EXPECT_THROW(ConnectServer({"Realm", "realm.example", "C:\\Games\\WoW\\wow.exe"}), WineStartError);
  ExpectRealmlist(Game(), "set realmlist realm.example");
}

TEST_F(Launch, ServerEntryWritesBesideItsFileAndStartsIt) {
  struct Case {
    TServerEntry entry;
    fs::path folder;
    std::string content;
  };
  // The folder is taken from the entry's file. A bare "wow.exe" has none, so its files go to the
  // current folder, unlike an empty GameFolder, which is refused. An empty host still gets the
  // line, ending in its space.
  const std::vector<Case> cases = {
      {{"Jiný", "logon.example.net", "C:\\Games\\WoW\\wow.exe"},
       Game(),
       "set realmlist logon.example.net"},
      {{"D", "10.0.0.1", "D:\\wow.exe"}, home_.Root() / "d", "set realmlist 10.0.0.1"},
      {{"holý", "", "wow.exe"}, home_.Cwd(), "set realmlist "},
  };
  fs::create_directories(Game());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.File);
    wine_.Clear();
    test::WriteFile(c.folder / "realmlist.wtf", "set realmlist old\r\n");
    ConnectServer(c.entry);
    ExpectRealmlist(c.folder, c.content);
    EXPECT_EQ(WaitForStart(c.entry.File), std::vector<std::string>{Start(c.entry.File)});
  }
}

TEST_F(Launch, SetRealmOnlyWhenTheRealmlistExists) {
  LauncherState state;
  state.GameFolder = "C:\\Games\\WoW\\";
  fs::create_directories(Game());

  SetRealmlistToKelvarra(state, window_);
  EXPECT_EQ(window_.Status(), A("Soubor realmlist.wtf nebyl nalezen"));
  // Neither file may be created here: a missing realmlist.wtf leaves the folder untouched, while a
  // missing WoW473519.wtf alone is created below.
  EXPECT_TRUE(fs::is_empty(Game()));

  test::WriteFile(Game() / "realmlist.wtf", "set realmlist old\n");
  SetRealmlistToKelvarra(state, window_);
  EXPECT_EQ(window_.Status(), A("Realmlist byl přepsán na server Kelvarra."));
  ExpectRealmlist(Game(), Kelvarra);  // WoW473519.wtf created
  ExpectNothingStarted();
}

TEST_F(Launch, ReadOnlySecondFileStopsBeforeTheGame) {
  test::WriteFile(Game() / "realmlist.wtf", "set realmlist old");
  test::WriteFile(Game() / "WoW473519.wtf", "set realmlist old");
  fs::permissions(Game() / "WoW473519.wtf", fs::perms::owner_read | fs::perms::group_read);
  LauncherState state;
  state.GameFolder = "C:\\Games\\WoW";
  state.CloseAfterLaunch = true;
  try {
    ConnectToKelvarra(state, window_);
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.ErrorCode(), 5);
    EXPECT_EQ(e.Message(), "File access denied");
    // For the log: the step, the host path and the system's reason.
    EXPECT_EQ(e.Cause(), fs::canonical(Game() / "WoW473519.wtf").string() + " is read-only: Permission denied");
  }
  // The two files are not written as one unit. The first is already new when the second is
  // refused, and it is not put back.
  EXPECT_EQ(test::ReadFile(Game() / "realmlist.wtf"), Kelvarra);
  EXPECT_EQ(test::ReadFile(Game() / "WoW473519.wtf"), "set realmlist old");
  EXPECT_EQ(window_.closeCount, 0);
  ExpectNothingStarted();
}

TEST_F(Launch, MissingFolderIsAnErrorAndCreatesNothing) {
  LauncherState state;
  state.GameFolder = "C:\\Nowhere\\";
  try {
    ConnectToKelvarra(state, window_);
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    // The cause names the host path: the drive's folder with links resolved, then the missing part
    // spelled as it was given.
    EXPECT_NE(e.Cause().find(fs::canonical(home_.DriveC()).string() + "/Nowhere/realmlist.wtf: No such file"),
              std::string::npos) << e.Cause();
  }
  EXPECT_THROW(ConnectServer({"x", "y", "C:\\Nowhere\\wow.exe"}), IoError);
  EXPECT_FALSE(fs::exists(home_.DriveC() / "Nowhere"));
  ExpectNothingStarted();
}

// A write that fails midway (here: the file size limit) leaves the former content.
TEST_F(Launch, FailedWriteKeepsTheFormerContent) {
  const std::string former = "set realmlist old.example.org\r\n";
  test::WriteFile(Game() / "realmlist.wtf", former);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the limit raises SIGXFSZ, whose default action ends the process. Ignored, it lets
  // the write return an error instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // The new line is 25 bytes long, so the limit of 10 is hit partway through it. Only the soft
  // limit is lowered, which is why the old value can be set again.
  small.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept in a flag and checked after the limit is restored, as a failure report sent
  // to a file would run into the same limit.
  bool thrown = false;
  try {
    WriteRealmlistFiles(WinPath("C:\\Games\\WoW"), "kelvarra.cz");
  } catch (const IoError&) {
    thrown = true;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(thrown);
  EXPECT_EQ(test::ReadFile(Game() / "realmlist.wtf"), former);
  EXPECT_FALSE(fs::exists(Game() / "WoW473519.wtf"));
  // Only realmlist.wtf may remain, so the count also covers leftovers whose names the test does
  // not know.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(Game())) ++files;
  EXPECT_EQ(files, 1) << "a temporary file was left behind";
}

}  // namespace
}  // namespace kv
