#include <gtest/gtest.h>

#include "platform/files/temp_folder.h"
#include "platform/text.h"
#include "tests/support/update_fixture.h"
#include "update/pack_update.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

AnsiString NoUpdate(const std::string& version) {
  return A("Nyní není žádná nová aktualizace Packu. Verze ") + version + A(" je nejnovější.");
}
AnsiString Offer(const std::string& version) {
  return A("Chcete aktualizovat Pack? Verze ke stáhnutí: ") + version;
}

class PackUpdate : public test::UpdateTest {
 protected:
  void Publish(const std::string& bytes) { server.Put("/client/aktualizacePack.txt", bytes); }

  // One check in a fresh window; returns it for inspection.
  test::FakeWindow Check(std::deque<bool> answers = {}) {
    test::FakeWindow w;
    w.answers = std::move(answers);
    CheckPackUpdate(state, w);
    return w;
  }
};

TEST_F(PackUpdate, ComparesPublishedAndInstalledVersions) {
  struct Case {
    const char* name;
    std::string published;
    std::optional<std::string> installed;
    std::vector<AnsiString> statuses;
    std::vector<AnsiString> questions;
  } cases[] = {
      {"none installed", "1.2\r\n", std::nullopt, {}, {Offer("1.2")}},
      {"equal", "1.2\r\n", "1.2\r\n", {NoUpdate("1.2")}, {}},
      {"1.10 is less than 1.9", "1.0\r\n1.10\r\n", "1.9\r\n", {NoUpdate("1.10")}, {}},
      {"newer", "1.3", "1.2\r\n", {}, {Offer("1.3")}},
      {"empty published, pack installed", "", "1.2\r\n", {NoUpdate("")}, {}},
      {"empty published, none installed", "", std::nullopt, {}, {Offer("")}},
      {"empty installed", "1.2\r\n", "", {}, {Offer("1.2")}},
  };
  for (const auto& c : cases) {
    state = LauncherState{};
    fs::remove_all(home.DriveC() / "Games");
    if (c.installed) InstallPack(*c.installed);
    Publish(c.published);
    auto w = Check();
    EXPECT_EQ(w.statuses, c.statuses) << c.name;
    EXPECT_EQ(w.questions, c.questions) << c.name;
    EXPECT_TRUE(w.progress.empty()) << c.name;
    EXPECT_FALSE(fs::exists(TempDir() / "aktualizacePack.txt")) << c.name;
  }
  EXPECT_EQ(server.RequestCount("/client/KvRClientPack.exe"), 0);
}

TEST_F(PackUpdate, VersionsCarryOverBetweenChecks) {
  InstallPack("1.2\r\n");
  Publish("1.5\r\n");
  EXPECT_EQ(Check().questions, std::vector<AnsiString>{Offer("1.5")});
  // No changes nothing: the same offer comes at the next check.
  EXPECT_EQ(Check().questions, std::vector<AnsiString>{Offer("1.5")});

  // An empty published file keeps the version of the former check.
  Publish("");
  EXPECT_EQ(Check().questions, std::vector<AnsiString>{Offer("1.5")});
  EXPECT_EQ(state.PackRemoteVersion, "1.5");

  // An empty installed file keeps the former installed version.
  InstallPack("");
  Publish("1.2\r\n");
  EXPECT_EQ(Check().statuses, std::vector<AnsiString>{NoUpdate("1.2")});
  EXPECT_EQ(state.PackLocalVersion, "1.2");

  // With no installed file the local version stays as it was.
  fs::remove_all(home.DriveC() / "Games");
  Check();
  EXPECT_EQ(state.PackLocalVersion, "1.2");
}

TEST_F(PackUpdate, YesStartsTheInstallerAndStaysOpen) {
  PublishInstaller("/client/KvRClientPack.exe", "1.3");
  auto w = Check({true});
  const auto starts = wine.WaitForStarts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0],
            test::WineStandIn::Start(home.Cwd(), {GetTempFolder().text() + "aktualizacePack.exe"}));
  EXPECT_EQ(test::ReadFile(TempDir() / "aktualizacePack.exe"),
            "MZ installer /client/KvRClientPack.exe");
  EXPECT_FALSE(w.closeRequested);
  EXPECT_TRUE(w.statuses.empty());
  EXPECT_EQ(w.progress.back(), "0/20/20");
}

// While the installer arrives the bar moves from 15 towards full; the desktop's close then
// cancels the download: its partial file goes, nothing is shown or started, and the window is
// left to close.
TEST_F(PackUpdate, TheBarFollowsTheInstallerUntilACloseCancelsIt) {
  InstallPack("1.2\r\n");
  PublishInstaller("/client/KvRClientPack.exe", "1.3", test::Signed::Valid, 64 << 10);
  server.Fail("/client/KvRClientPack.exe", "slow");  // 4 s at the slow pace
  test::FakeWindow w;
  w.answers = {true};
  w.closeWhen = [&w] { return w.ProgressPosition() == 17; };
  CheckPackUpdate(state, w);

  EXPECT_EQ(w.keptAliveRuns, 2);  // the version file, the installer
  EXPECT_EQ(w.progress,
            (std::vector<std::string>{"0/100/0", "0/20/0", "0/20/15", "0/20/16", "0/20/17"}));
  EXPECT_TRUE(w.statuses.empty());
  EXPECT_EQ(w.closeCount, 0);
  EXPECT_TRUE(fs::is_empty(TempDir()));
  EXPECT_NE(test::LastLogLine("/client/KvRClientPack.exe into").find("cancelled: "),
            std::string::npos);
  EXPECT_EQ(server.RequestCount("/client/KvRClientPack.exe.minisig"), 0);
  EXPECT_TRUE(wine.Starts().empty());
}

TEST_F(PackUpdate, Failures) {
  server.Fail("/client/aktualizacePack.txt", "500");
  auto w = Check({true});
  EXPECT_EQ(w.statuses, std::vector<AnsiString>{A("Chyba při zjišťování nové verze Packu")});
  EXPECT_TRUE(w.questions.empty());

  server.Reset();
  Publish("1.3\r\n");
  server.Fail("/client/KvRClientPack.exe", "cut");
  w = Check({true});
  EXPECT_EQ(w.statuses, std::vector<AnsiString>{A("Chyba při Stahování souboru")});
  EXPECT_EQ(w.progress.back(), "0/20/15");

  server.Reset();
  // A changed installer, and the client installer's valid signature served for the pack.
  for (test::Signed how :
       {test::Signed::Tampered, test::Signed::OtherInstaller, test::Signed::OtherVersion}) {
    PublishInstaller("/client/KvRClientPack.exe", "1.3", how);
    w = Check({true});
    EXPECT_EQ(w.statuses,
              std::vector<AnsiString>{A("Stažený soubor nemá platný podpis, nebyl spuštěn.")});
    EXPECT_TRUE(w.messages.empty());  // the status text stays: nothing follows the pack check
    EXPECT_FALSE(fs::exists(TempDir() / "aktualizacePack.exe"));
  }
  EXPECT_TRUE(wine.Starts().empty());
}

}  // namespace
}  // namespace kv
