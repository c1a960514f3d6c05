#include <gtest/gtest.h>

#include "platform/files/temp_folder.h"
#include "platform/log.h"
#include "platform/net/http_download.h"
#include "platform/net/http_download_test_hook.h"
#include "platform/text.h"
#include "tests/support/env_var.h"
#include "tests/support/update_fixture.h"
#include "update/client_update.h"
#include "update/pack_update.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

using test::Signed;

const AnsiString kPackUpToDate =
    A("Nyní není žádná nová aktualizace Packu. Verze 1.2 je nejnovější.");
const AnsiString kVersionError = A("Chyba při zjišťování nové verze");
const AnsiString kDownloadError = A("Chyba při Stahování souboru");
const AnsiString kBadSignature = A("Stažený soubor nemá platný podpis, nebyl spuštěn.");
const AnsiString kNoKey = A("Aktualizace nelze ověřit, není nastaven žádný klíč.");
// The Linux build's own files; the Windows client's installer is never fetched.
constexpr const char* kVersionFile = "/client/linux/aktualizace.txt";
constexpr const char* kPackage = "/client/linux/aktualizace.deb";
constexpr const char* kWindowsInstaller = "/client/aktualizace.exe";

class ClientUpdate : public test::UpdateTest {
 protected:
  // Publishes `version` as the last line, or makes the version file unreachable.
  void Publish(const std::optional<std::string>& version) {
    if (version)
      server.Put(kVersionFile, "2.0\r\n" + *version + "\r\n");
    else
      server.Fail(kVersionFile, "404");
  }

  // The package as the desktop's opener was given it: in the temporary folder, as published.
  void ExpectPackageOpened(size_t count = 1) {
    const fs::path package = TempDir() / "aktualizace.deb";
    const auto opened = opener.WaitForStarts(count);
    ASSERT_EQ(opened.size(), count);
    EXPECT_EQ(opened.back(), test::OpenerStandIn::Start(home.Cwd(), {package.string()}));
    EXPECT_EQ(test::ReadFile(package),
              test::ReadFile(server.Overlay() / "client/linux/aktualizace.deb"));
    EXPECT_FALSE(fs::exists(TempDir() / "aktualizace.deb.minisig"));
    EXPECT_TRUE(fs::is_empty(home.Cwd()));
    EXPECT_EQ(server.RequestCount(kWindowsInstaller), 0);
    EXPECT_EQ(server.RequestCount("/client/aktualizace.txt"), 0);
    EXPECT_TRUE(wine.Starts().empty());
  }
};

// One published version and what each check must show for it. No value in `published` stands for a
// version file that cannot be fetched.
struct VersionCase {
  std::optional<std::string> published;
  std::vector<AnsiString> manualMessages;
  std::vector<AnsiString> manualStatuses;
  std::vector<AnsiString> autoStatuses;
  bool asks;
};

TEST_F(ClientUpdate, PublishedVersionsInBothChecks) {
  InstallPack("1.2\r\n");  // the pack check at the end reports the pack as up to date
  const AnsiString none = A("Nyní není žádná nová aktualizace. Verze ");
  const AnsiString newest = A(" je nejnovější.");
  const VersionCase cases[] = {
      {"2.2",
       {none + "2.2" + newest},
       {},
       {A("Máte nejnovější verzi clieta"), kPackUpToDate},
       false},
      {"2.10", {none + "2.10" + newest}, {}, {kPackUpToDate}, false},
      {"2.3", {}, {}, {kPackUpToDate}, true},
      {"", {none + newest}, {}, {kPackUpToDate}, false},
      {std::nullopt, {}, {kVersionError}, {kVersionError, kPackUpToDate}, false},
  };
  for (const auto& c : cases) {
    const std::string label = c.published ? "published \"" + *c.published + "\"" : "unreachable";
    server.Reset();
    Publish(c.published);

    test::FakeWindow manual;
    CheckClientUpdateOnRequest(state, manual);
    EXPECT_EQ(manual.messages, c.manualMessages) << label;
    EXPECT_EQ(manual.statuses, c.manualStatuses) << label;
    EXPECT_EQ(manual.questions,
              c.asks ? std::vector<AnsiString>{A(
                           "Chcete aktualizovat clienta? vaše verze 2.2 verze ke stáhnutí 2.3")}
                     : std::vector<AnsiString>{})
        << label;

    test::FakeWindow automatic;
    CheckClientUpdate(state, automatic);
    EXPECT_TRUE(automatic.messages.empty()) << label;
    EXPECT_EQ(automatic.statuses, c.autoStatuses) << label;
    EXPECT_EQ(
        automatic.questions,
        c.asks ? std::vector<AnsiString>{A("Byla nalezena nová verze (2.3) chcete aktualizovat?")}
               : std::vector<AnsiString>{})
        << label;

    // No means nothing fetched, nothing started, nothing closed; the version file is gone.
    EXPECT_FALSE(manual.closeRequested || automatic.closeRequested) << label;
    EXPECT_TRUE(manual.progress.empty() && automatic.progress.empty()) << label;
    EXPECT_FALSE(fs::exists(TempDir() / "aktualizace.txt")) << label;
  }
  EXPECT_EQ(server.RequestCount(kPackage), 0);
  EXPECT_EQ(server.RequestCount(kWindowsInstaller), 0);
  EXPECT_TRUE(wine.Starts().empty());
  EXPECT_TRUE(opener.Starts().empty());
}

TEST_F(ClientUpdate, ManualYesOpensTheVerifiedPackageAndCloses) {
  PublishInstaller(kPackage, "2.3");
  window.answers = {true};
  CheckClientUpdateOnRequest(state, window);

  ExpectPackageOpened();
  EXPECT_EQ(window.closeCount, 1);
  EXPECT_EQ(window.progress.back(), "0/20/20");
  EXPECT_TRUE(window.statuses.empty());
}

TEST_F(ClientUpdate, AutomaticYesOpensFromTheTempFolderThenRunsThePackCheck) {
  PublishInstaller(kPackage, "2.3");
  window.answers = {true, true, true};
  CheckClientUpdate(state, window);

  ExpectPackageOpened();
  EXPECT_EQ(window.closeCount, 1);
  // No pack is installed, so the pack check asks; the program is ending, so that is a No.
  ASSERT_EQ(window.questions.size(), 2u);
  EXPECT_EQ(window.questions[1], A("Chcete aktualizovat Pack? Verze ke stáhnutí: 1.2"));

  // The second check of the same activation asks again and gets No at once.
  CheckClientUpdate(state, window);
  EXPECT_EQ(window.questions.size(), 4u);
  EXPECT_EQ(server.RequestCount(kPackage), 1);
  EXPECT_EQ(server.RequestCount("/client/KvRClientPack.exe"), 0);
  EXPECT_EQ(window.closeCount, 1);
  EXPECT_EQ(opener.Starts().size(), 1u);
}

TEST_F(ClientUpdate, FailedInstallerDownloadLeavesTheBarAt15) {
  SetDownloadTimesForTests(1, 2);
  Publish("2.3");
  for (const char* mode : {"500", "cut", "trickle", "stall", "loop"}) {
    server.Fail(kPackage, mode);
    test::FakeWindow manual;
    manual.answers = {true};
    CheckClientUpdateOnRequest(state, manual);
    EXPECT_EQ(manual.statuses, std::vector<AnsiString>{kDownloadError}) << mode;
    EXPECT_EQ(manual.progress.back(), "0/20/15") << mode;
    EXPECT_FALSE(manual.closeRequested) << mode;

    test::FakeWindow automatic;
    automatic.answers = {true};
    CheckClientUpdate(state, automatic);
    EXPECT_EQ(automatic.statuses.front(), kDownloadError) << mode;
    EXPECT_EQ(automatic.progress.back(), "0/20/15") << mode;
    EXPECT_FALSE(automatic.closeRequested) << mode;
    // No partial installer is kept, so none can be started.
    EXPECT_TRUE(fs::is_empty(home.Cwd())) << mode;
    EXPECT_TRUE(fs::is_empty(TempDir())) << mode;
    server.Reset();
    Publish("2.3");
  }
  SetDownloadTimesForTests(0, 0);
  EXPECT_TRUE(opener.Starts().empty());
}

// The desktop's close while the installer downloads: the transfer is cancelled and its partial
// file removed; nothing is shown, asked, fetched or started after it, and the window, not the
// check, carries the close out. The version file came the same way, off the window's thread.
TEST_F(ClientUpdate, CloseDuringTheInstallerDownloadCancelsItAndStops) {
  PublishInstaller(kPackage, "2.3");
  server.Fail(kPackage, "stall");
  const struct {
    const char* name;
    void (*check)(LauncherState&, MainWindowPort&);
  } cases[] = {{"manual", &CheckClientUpdateOnRequest}, {"automatic", &CheckClientUpdate}};
  for (const auto& c : cases) {
    test::FakeWindow w;
    w.answers = {true, true};
    const int asked = server.RequestCount(kPackage);
    w.closeWhen = [&] { return server.RequestCount(kPackage) > asked; };
    c.check(state, w);
    EXPECT_EQ(w.keptAliveRuns, 2) << c.name;  // the version file, the installer
    EXPECT_EQ(w.questions.size(), 1u) << c.name;  // no pack offer follows
    EXPECT_TRUE(w.statuses.empty()) << c.name;
    EXPECT_TRUE(w.messages.empty()) << c.name;
    EXPECT_EQ(w.closeCount, 0) << c.name;
    EXPECT_EQ(w.progress.back(), "0/20/15") << c.name;
    EXPECT_TRUE(fs::is_empty(TempDir())) << c.name;
    EXPECT_TRUE(fs::is_empty(home.Cwd())) << c.name;
    EXPECT_NE(test::LastLogLine("/client/linux/aktualizace.deb into").find("cancelled: "),
              std::string::npos)
        << c.name;
  }
  EXPECT_EQ(server.RequestCount("/client/linux/aktualizace.deb.minisig"), 0);
  EXPECT_EQ(server.RequestCount("/client/aktualizacePack.txt"), 0);
  EXPECT_TRUE(opener.Starts().empty());
}

// Version files and signatures arrive off the window's thread too: a close request while one
// is on its way cancels it, and the check stops there, with nothing shown, asked or fetched.
TEST_F(ClientUpdate, CloseWhileAVersionFileOrSignatureArrivesStops) {
  PublishInstaller(kPackage, "2.3");
  server.Put("/client/aktualizacePack.txt", "1.3\r\n");
  const struct {
    const char* name;
    void (*check)(LauncherState&, MainWindowPort&);
    const char* stalled;
    int runs;  // of the restricted loop, the stalled one last
    std::size_t questions;
  } cases[] = {
      {"manual: version file", &CheckClientUpdateOnRequest, kVersionFile, 1, 0},
      {"automatic: version file", &CheckClientUpdate, kVersionFile, 1, 0},
      {"automatic: signature", &CheckClientUpdate, "/client/linux/aktualizace.deb.minisig", 3, 1},
      {"pack: version file", &CheckPackUpdate, "/client/aktualizacePack.txt", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.Fail(c.stalled, "stall");
    test::FakeWindow w;
    w.answers = {true, true};
    const int asked = server.RequestCount(c.stalled);
    w.closeWhen = [&] { return server.RequestCount(c.stalled) > asked; };
    c.check(state, w);
    EXPECT_EQ(w.keptAliveRuns, c.runs);
    EXPECT_EQ(w.questions.size(), c.questions);
    EXPECT_TRUE(w.statuses.empty());
    EXPECT_TRUE(w.messages.empty());
    EXPECT_EQ(w.closeCount, 0);
    EXPECT_TRUE(fs::is_empty(TempDir()));
    EXPECT_TRUE(fs::is_empty(home.Cwd()));
    EXPECT_NE(test::LastLogLine(c.stalled + std::string(" into")).find("cancelled: "),
              std::string::npos);
    server.Reset();
    PublishInstaller(kPackage, "2.3");
    server.Put("/client/aktualizacePack.txt", "1.3\r\n");
  }
  EXPECT_EQ(server.RequestCount("/client/aktualizacePack.txt"), 1);  // only its own case
  EXPECT_TRUE(wine.Starts().empty());
}

// Within one round (the checks of one activation) a host that did not answer is not waited
// for again: each later check fails at once, with the status text it gives for a failure.
TEST_F(ClientUpdate, ARoundAsksAnUnansweringHostOnce) {
  SetDownloadTimesForTests(0, 1);  // no answer within 1 s
  server.Fail(kVersionFile, "stall");
  server.Fail("/client/aktualizacePack.txt", "stall");
  test::FakeWindow w;
  {
    const UnansweredHostsRound round;
    CheckClientUpdate(state, w);
    CheckClientUpdate(state, w);
  }
  const AnsiString packError = A("Chyba při zjišťování nové verze Packu");
  EXPECT_EQ(w.statuses,
            (std::vector<AnsiString>{kVersionError, packError, kVersionError, packError}));
  EXPECT_EQ(server.RequestCount(kVersionFile), 1);
  EXPECT_EQ(server.RequestCount("/client/aktualizacePack.txt"), 0);
  EXPECT_NE(test::LastLogLine("/client/aktualizacePack.txt into").find("not asked again"),
            std::string::npos);
  // The next round asks again.
  CheckPackUpdate(state, w);
  EXPECT_EQ(server.RequestCount("/client/aktualizacePack.txt"), 1);
  SetDownloadTimesForTests(0, 0);
}

TEST_F(ClientUpdate, OversizedVersionFileIsAFailedCheck) {
  // A version file is a few bytes; one over 1 MiB is no version file.
  server.Put(kVersionFile, std::string((1 << 20) - 5, ' ') + "\r\n2.3");
  CheckClientUpdateOnRequest(state, window);
  EXPECT_EQ(window.questions.size(), 1u);
  server.Put(kVersionFile, std::string(1 << 20, ' ') + "\r\n2.3");
  test::FakeWindow oversized;
  CheckClientUpdateOnRequest(state, oversized);
  EXPECT_EQ(oversized.statuses, std::vector<AnsiString>{kVersionError});
  EXPECT_TRUE(oversized.questions.empty());
  EXPECT_TRUE(fs::is_empty(TempDir()));
}

TEST_F(ClientUpdate, OnlyAPackageSignedForThisFileAndVersionIsOpened) {
  struct Case {
    const char* name;
    Signed how;
    bool trustKey;
    const char* logged;  // the reason the log gives for a refusal
  } cases[] = {
      {"valid", Signed::Valid, true, nullptr},
      {"missing", Signed::Missing, true, "no signature could be fetched"},
      {"wrong key", Signed::WrongKey, true, "not trusted"},
      {"tampered", Signed::Tampered, true, "does not match the file"},
      {"no trusted key", Signed::Valid, false, "no trusted key"},
      // A validly signed old client offered as the new one, and the signed pack installer
      // served as the client's package.
      {"older version", Signed::OtherVersion, true, "names another file or version"},
      {"pack installer", Signed::OtherInstaller, true, "names another file or version"},
  };
  size_t opened = 0;
  for (const auto& c : cases) {
    fs::remove_all(server.Overlay() / "client" / "linux" / "aktualizace.deb.minisig");
    PublishInstaller(kPackage, "2.3", c.how);
    test::TrustKey(c.trustKey ? goodKey.PublicLine() : "");
    test::FakeWindow w;
    w.answers = {true};
    CheckClientUpdateOnRequest(state, w);
    if (!c.logged) {
      ExpectPackageOpened(++opened);
      EXPECT_EQ(w.closeCount, 1) << c.name;
      EXPECT_TRUE(w.statuses.empty()) << c.name;
    } else {
      // Only a missing key is no fault of the file: the status line says which it is.
      EXPECT_EQ(w.statuses, std::vector<AnsiString>{c.trustKey ? kBadSignature : kNoKey}) << c.name;
      EXPECT_FALSE(w.closeRequested) << c.name;
      EXPECT_FALSE(fs::exists(TempDir() / "aktualizace.deb")) << c.name;
      EXPECT_EQ(w.progress.back(), "0/20/20") << c.name;
      const std::string refused =
          test::LastLogLine("refused http://kelvarra.cz/client/linux/aktualizace.deb: ");
      EXPECT_NE(refused.find(c.logged), std::string::npos) << c.name << ": " << refused;
      EXPECT_NE(refused.find("file:aktualizace.deb version:2.3"), std::string::npos) << refused;
      // With no key the log says how to set one.
      const std::string howTo = test::LastLogLine("KELVARRA_UPDATE_PUBKEY");
      if (!c.trustKey) {
        EXPECT_NE(howTo.find("PublicKey under HKEY_CURRENT_USER\\Software\\quillbyte\\Kelvarra "
                             "client pack\\aktualizace"),
                  std::string::npos)
            << howTo;
      }
    }
    EXPECT_FALSE(fs::exists(TempDir() / "aktualizace.deb.minisig")) << c.name;
  }
  EXPECT_EQ(opener.Starts().size(), opened);
  EXPECT_EQ(server.RequestCount(kWindowsInstaller), 0);
}

TEST_F(ClientUpdate, AutomaticRefusalIsAlsoShownInAMessageBox) {
  InstallPack("1.2\r\n");
  const struct {
    const char* name;
    Signed how;
    bool trustKey;
    AnsiString text;
  } cases[] = {{"wrong key", Signed::WrongKey, true, kBadSignature},
               {"no trusted key", Signed::Valid, false, kNoKey}};
  for (const auto& c : cases) {
    PublishInstaller(kPackage, "2.3", c.how);
    test::TrustKey(c.trustKey ? goodKey.PublicLine() : "");
    test::FakeWindow w;
    w.answers = {true};
    CheckClientUpdate(state, w);
    // The pack check replaces the status text at once; the box keeps the refusal in view.
    EXPECT_EQ(w.statuses, (std::vector<AnsiString>{c.text, kPackUpToDate})) << c.name;
    EXPECT_EQ(w.messages, std::vector<AnsiString>{c.text}) << c.name;
    EXPECT_FALSE(w.closeRequested) << c.name;
    EXPECT_TRUE(fs::is_empty(home.Cwd())) << c.name;
    EXPECT_FALSE(fs::exists(TempDir() / "aktualizace.deb")) << c.name;
  }
  EXPECT_TRUE(opener.Starts().empty());
}

// Without its private temporary folder (here a file stands where its parent would be, which
// stops root too) nothing is downloaded, least of all into the current directory: each check
// reports its failure and the log says why.
TEST_F(ClientUpdate, NoPrivateTempFolderDownloadsNothing) {
  PublishInstaller(kPackage, "2.3");
  PublishInstaller("/client/KvRClientPack.exe", "1.3");
  const fs::path blocked = home.Root() / "cache-is-a-file";
  test::WriteFile(blocked, "");
  test::EnvVar cache("XDG_CACHE_HOME", blocked.string());
  const size_t requestsBefore = server.LogLines().size();
  state.PackRemoteVersion = "1.3";

  const struct {
    const char* name;
    void (*check)(LauncherState&, MainWindowPort&);
    std::vector<AnsiString> statuses;
    const char* notFetched;
  } cases[] = {
      {"manual", &CheckClientUpdateOnRequest, {kVersionError}, kVersionFile},
      {"automatic",
       &CheckClientUpdate,
       {kVersionError, A("Chyba při zjišťování nové verze Packu")},
       "/client/aktualizacePack.txt"},
      {"pack offer", &OfferPackUpdate, {kDownloadError}, "/client/KvRClientPack.exe"},
  };
  for (const auto& c : cases) {
    test::FakeWindow w;
    w.answers = {true};
    c.check(state, w);
    EXPECT_EQ(w.statuses, c.statuses) << c.name;
    EXPECT_TRUE(w.messages.empty()) << c.name;
    EXPECT_FALSE(w.closeRequested) << c.name;
    EXPECT_NE(
        test::LastLogLine(std::string("no private temp folder: http://kelvarra.cz") + c.notFetched),
        "")
        << c.name;
  }
  EXPECT_NE(test::LastLogLine("cache-is-a-file/kelvarra-client/Temp cannot be created"), "");
  EXPECT_EQ(server.LogLines().size(), requestsBefore);
  EXPECT_TRUE(fs::is_empty(home.Cwd()));
  EXPECT_TRUE(wine.Starts().empty());
  EXPECT_TRUE(opener.Starts().empty());
}

}  // namespace
}  // namespace kv
