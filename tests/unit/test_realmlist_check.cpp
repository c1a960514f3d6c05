/*
 * Checks the realmlist check, which reads the last line of realmlist.wtf, asks when it differs
 * from the expected one, and on Yes copies a template over both files. The copy works block by
 * block and lets the window process messages after each block, so other commands can arrive in the
 * middle. A running flag turns those away and must be cleared on success and on failure alike. The
 * fixture's hook on message processing is how tests act in the middle of a copy.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/connect.h"
#include "game/realmlist_check.h"
#include "platform/errors.h"
#include "tests/support/env_var.h"
#include "tests/support/fake_window.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

const std::string Kelvarra = "set realmlist kelvarra.cz";

class RealmlistCheck : public ::testing::Test {
 protected:
  // Sets the text only. The folder does not exist until a test creates it, which the
  // missing-folder cases rely on.
  RealmlistCheck() { state_.GameFolder = "C:\\Games\\WoW\\"; }

  fs::path Game() const { return home_.DriveC() / "Games" / "WoW"; }
  fs::path Template() const { return home_.Cwd() / "realmlist" / "realmlist-Kelvarra.wtf"; }
  // Takes the template from the source tree, so the tests that use it also check that its content
  // passes the check: the Kelvarra line with no line break.
  void InstallTemplate() {
    test::WriteFile(Template(), test::ReadFile(test::SourceDir() / "dist" / "realmlist" /
                                               "realmlist-Kelvarra.wtf"));
  }
  void Check() { CheckRealmlist(state_, window_); }
  void ExpectRealmlist(const std::string& content) {
    EXPECT_EQ(test::ReadFile(Game() / "realmlist.wtf"), content);
    EXPECT_EQ(test::ReadFile(Game() / "WoW473519.wtf"), content);
  }

  test::TempHome home_;
  test::FakeWindow window_;
  LauncherState state_;
};

TEST_F(RealmlistCheck, LastLineDecides) {
  const std::string ok = A("Je nastaven na server Kelvarra");
  const std::string on = A("Realmlist je nastaven na: ");
  struct Case {
    const char* what;
    const char* folder;  // GameFolder
    bool exists;
    std::string content;
    std::vector<std::string> statuses;  // on No
  };
  // One line break at the end closes the last line, but a second one makes an empty line that then
  // counts as the last. Carriage returns are dropped before comparing, even inside the host name,
  // while blanks and letter case count. A missing file or folder reports its own text first and
  // then goes on as if the last line were empty.
  const std::vector<Case> cases = {
      {"as written", "C:\\Games\\WoW\\", true, Kelvarra, {ok}},
      {"with a line break", "C:\\Games\\WoW", true, Kelvarra + "\n", {ok}},
      {"with CR LF", "C:\\Games\\WoW\\", true, Kelvarra + "\r\n", {ok}},
      {"earlier lines differ",
       "C:\\Games\\WoW\\",
       true,
       "set realmlist x\r\n\r\n" + Kelvarra,
       {ok}},
      {"followed by an empty line", "C:\\Games\\WoW\\", true, Kelvarra + "\n\n", {on}},
      {"letter case",
       "C:\\Games\\WoW\\",
       true,
       "set realmlist Kelvarra.cz",
       {on + "set realmlist Kelvarra.cz"}},
      {"trailing space", "C:\\Games\\WoW\\", true, Kelvarra + " \r\n", {on + Kelvarra + " "}},
      {"stray CR dropped", "C:\\Games\\WoW\\", true, "set realmlist kel\rvarra.cz", {ok}},
      {"empty file", "C:\\Games\\WoW\\", true, "", {on}},
      {"missing file", "C:\\Games\\WoW\\", false, "", {A("Soubor nenalezen!"), on}},
      {"missing folder",
       "C:\\Nowhere\\",
       false,
       "",
       {A("Chyba při práci se souborem: Invalid filename"), on}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Game());
    fs::create_directories(Game());
    if (c.exists) test::WriteFile(Game() / "realmlist.wtf", c.content);
    state_.GameFolder = c.folder;
    // The window is shared by all cases, so its records are cleared to compare each case alone. No
    // answers are queued, and the question then counts as No.
    window_.statuses.clear();
    window_.questions.clear();
    Check();
    EXPECT_EQ(window_.statuses, c.statuses);
    // The question depends on the outcome alone: it comes in each case that does not end with the
    // text for a correct setting.
    const bool asked = c.statuses.back() != ok;
    EXPECT_EQ(
        window_.questions,
        asked ? std::vector<std::string>{A("Není nastaven na server Kelvarra, chcete tak učinit?")}
              : std::vector<std::string>{});
  }
  // The bar belongs to the copy, and No never starts one.
  EXPECT_TRUE(window_.progress.empty());
}

TEST_F(RealmlistCheck, YesCopiesTheInstalledTemplateOverBothFiles) {
  InstallTemplate();
  test::WriteFile(Game() / "realmlist.wtf", "set realmlist old\r\n");
  window_.answers = {true};
  Check();
  ExpectRealmlist(Kelvarra);
  EXPECT_EQ(window_.Status(), A("Realmlist byl přepsán na server Kelvarra."));
  EXPECT_FALSE(RealmlistCopyRunning());

  // The copied files satisfy the check, so no second question is added.
  Check();  // now in order
  EXPECT_EQ(window_.Status(), A("Je nastaven na server Kelvarra"));
  EXPECT_EQ(window_.questions.size(), 1u);
}

TEST_F(RealmlistCheck, MissingFileAndYesCreatesBoth) {
  InstallTemplate();
  fs::create_directories(Game());
  window_.answers = {true};
  Check();
  // On Yes the text that names the current setting is not shown; the success text follows the
  // missing-file text directly.
  EXPECT_EQ(window_.statuses,
            (std::vector<std::string>{A("Soubor nenalezen!"),
                                      A("Realmlist byl přepsán na server Kelvarra.")}));
  ExpectRealmlist(Kelvarra);
}

TEST_F(RealmlistCheck, FailedCopyIsAnErrorAndChangesNothing) {
  struct Case {
    const char* what;
    bool templateFile, templateFolder, gameFolder;
    int code;
  };
  // Code 2 means that the folder is there but the file is not, 3 that the folder itself is
  // missing. The same code 3 comes from the source side and from the destination side.
  const std::vector<Case> cases = {
      {"template missing", false, true, true, 2},
      {"template folder missing", false, false, true, 3},
      {"game folder missing", true, true, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home_.Cwd() / "realmlist");
    fs::remove_all(Game());
    // Writing the template also creates its folder, so a case with the file has the folder in any
    // event.
    if (c.templateFile) InstallTemplate();
    if (c.templateFolder) fs::create_directories(Template().parent_path());
    if (c.gameFolder) test::WriteFile(Game() / "realmlist.wtf", "set realmlist old");
    window_.statuses.clear();
    window_.answers = {true};
    try {
      Check();
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      EXPECT_EQ(e.Message(), IoError::MessageFor(c.code));
    }
    EXPECT_FALSE(RealmlistCopyRunning());
    // Without the game folder the check has already reported an error text before it asks, so the
    // empty status list is expected only where the folder exists.
    if (c.gameFolder) {
      EXPECT_EQ(test::ReadFile(Game() / "realmlist.wtf"), "set realmlist old");
      EXPECT_FALSE(fs::exists(Game() / "WoW473519.wtf"));
      EXPECT_TRUE(window_.statuses.empty());  // the success text is not set
    } else {
      EXPECT_FALSE(fs::exists(Game()));
    }
  }
}

TEST_F(RealmlistCheck, EmptyTemplateEmptiesBothFilesAndAsksAgainNextTime) {
  test::WriteFile(Template(), "");
  // The added letter makes the line wrong, otherwise the check would not ask and nothing would be
  // copied.
  test::WriteFile(Game() / "realmlist.wtf", Kelvarra + "x");
  window_.answers = {true};
  Check();
  ExpectRealmlist("");
  // An empty source gives the range 0 to 0 and no blocks, hence no message processing, yet the
  // copy counts as a success.
  EXPECT_EQ(window_.ProgressMin(), 0);
  EXPECT_EQ(window_.ProgressMax(), 0);
  EXPECT_EQ(window_.processMessagesCount, 0);
  EXPECT_EQ(window_.Status(), A("Realmlist byl přepsán na server Kelvarra."));
  Check();
  // The copied file is empty, so its last line is empty too and the question returns.
  EXPECT_EQ(window_.questions.size(), 2u);
}

TEST_F(RealmlistCheck, BlocksOfAtMost4097BytesMoveTheBarOnFromWhereItWas) {
  struct Case {
    std::size_t size;
    int startPosition;  // where the bar stood (range 0..100)
    std::vector<std::string> progress;
  };
  // The position is not reset: each block adds its length to where the bar stood, held within the
  // range. From 50, a block of 4097 would reach 4147 and stops at 4098, so the last block moves
  // nothing. With 3 bytes, setting the maximum already pulls 80 down to 3.
  const std::vector<Case> cases = {
      {4097, 0, {"0/100/0", "0/4097/0", "0/4097/4097"}},
      {4098, 0, {"0/100/0", "0/4098/0", "0/4098/4097", "0/4098/4098"}},
      {4098, 50, {"0/100/50", "0/4098/50", "0/4098/4098", "0/4098/4098"}},
      {3, 80, {"0/100/80", "0/3/3", "0/3/3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " from " + std::to_string(c.startPosition));
    std::string bytes(c.size, 'x');
    // The pattern repeats every 256 bytes, and 4097 is one more than a multiple of that. A second
    // block therefore starts with another byte than the first, and a block written twice would
    // show.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    test::WriteFile(home_.Cwd() / "src.bin", bytes);
    test::WriteFile(home_.Cwd() / "dst.bin", "former");
    test::FakeWindow window;
    window.SetProgressMax(100);
    window.SetProgressPosition(c.startPosition);
    // Preparing the bar was recorded too; the expected list starts with the copy's own first step.
    window.progress.clear();
    CopyFileWithProgress(WinPath("src.bin"), WinPath("dst.bin"), window);
    EXPECT_EQ(test::ReadFile(home_.Cwd() / "dst.bin"), bytes);
    EXPECT_EQ(window.progress, c.progress);
    // The division rounds up: 4097 bytes give one block, 4098 give two.
    EXPECT_EQ(window.processMessagesCount, static_cast<int>((c.size + 4096) / 4097));
  }
}

TEST_F(RealmlistCheck, ShrinkingSourceEndsTheCopyWithAnErrorAndKeepsTheDestination) {
  test::WriteFile(home_.Cwd() / "src.bin", std::string(3 * 4097, 'a'));
  test::WriteFile(home_.Cwd() / "dst.bin", "former");
  // Runs after the first of three blocks. The next read would start at 4097 in a file now 10 bytes
  // long and finds nothing.
  window_.onProcessMessages = [this] { fs::resize_file(home_.Cwd() / "src.bin", 10); };
  try {
    CopyFileWithProgress(WinPath("src.bin"), WinPath("dst.bin"), window_);
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.ErrorCode(), 100);
  }
  EXPECT_EQ(window_.processMessagesCount, 1);
  // One block was already copied, so the new bytes must not go into the destination itself before
  // the copy is complete.
  EXPECT_EQ(test::ReadFile(home_.Cwd() / "dst.bin"), "former");
  EXPECT_FALSE(RealmlistCopyRunning());
}

// Commands arriving while the copy processes messages are turned away and touch nothing.
TEST_F(RealmlistCheck, CommandsDuringTheCopyAreRefused) {
  const test::EnvVar wine("WINE", "/bin/true");  // should a launch slip through, start nothing real
  // The text has 25 + 1 + 5000 + 1 + 25 = 5052 bytes, more than one block of 4097, so messages are
  // processed twice in each copy. It ends with the right line.
  const std::string templ = Kelvarra + "\n" + std::string(5000, '#') + "\n" + Kelvarra;
  test::WriteFile(Template(), templ);
  test::WriteFile(Game() / "realmlist.wtf", "set realmlist old");
  const AnsiString busy = RealmlistBusyText();
  std::vector<std::string> seen;
  window_.onProcessMessages = [&] {
    EXPECT_TRUE(RealmlistCopyRunning());
    // A Yes is waiting, so a check that got through would really begin a second copy. A refused
    // one asks nothing, which the question count at the end confirms.
    window_.answers = {true};
    // Cleared before each command, so that the busy text of the one before cannot pass for a new
    // refusal.
    window_.SetStatus("");
    Check();
    seen.push_back(window_.Status() == busy ? "check refused" : "check ran");
    window_.SetStatus("");
    ConnectToKelvarra(state_, window_);
    seen.push_back(window_.Status() == busy ? "connect refused" : "connect ran");
    window_.SetStatus("");
    SetRealmlistToKelvarra(state_, window_);
    seen.push_back(window_.Status() == busy ? "set refused" : "set ran");
    // ConnectServer is given no window to show a status in, so its refusal arrives as an exception
    // carrying the busy text.
    try {
      ConnectServer({"n", "evil", "C:\\Games\\WoW\\wow.exe"});
      seen.push_back("server ran");
    } catch (const Exception& e) {
      seen.push_back(e.what() == busy ? "server refused" : "server failed");
    }
  };
  window_.answers = {true};
  Check();
  const std::vector<std::string> refused = {"check refused", "connect refused", "set refused",
                                            "server refused"};
  std::vector<std::string> expected;
  for (int block = 0; block < 4; ++block)  // two copies of two blocks each
    expected.insert(expected.end(), refused.begin(), refused.end());
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(window_.questions.size(), 1u);
  // Both files hold the full template: no refused command wrote its own line in between.
  ExpectRealmlist(templ);
  // The success text is set after the last block and so replaces what the refused commands left in
  // the status.
  EXPECT_EQ(window_.Status(), A("Realmlist byl přepsán na server Kelvarra."));
  EXPECT_FALSE(RealmlistCopyRunning());
}

}  // namespace
}  // namespace kv
