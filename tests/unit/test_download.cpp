#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "core/constants.h"
#include "platform/files/temp_folder.h"
#include "platform/log.h"
#include "platform/net/http_download.h"
#include "platform/net/http_download_test_hook.h"
#include "tests/support/env_var.h"
#include "tests/support/fake_window.h"
#include "tests/support/fsync_spy.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_env.h"
#include "update/download_progress.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

const std::string kBody = [] {
  std::string s;
  for (int i = 0; i < 300000; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}();

class Download : public ::testing::Test {
 protected:
  test::TempHome home;
  test::LoopbackServer server;

  void SetUp() override { server.Put("/client/data.bin", kBody); }

  // Files in the current directory other than the expected ones (no partial leftovers).
  std::vector<std::string> CwdFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(home.Cwd()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Download, FetchesThroughTheProxyIntoTheTempFolder) {
  const WinPath temp = GetTempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.text().back(), '\\');
  ASSERT_TRUE(DownloadFile(ProjectUrl("/client/data.bin"), temp + "data.bin"));
  EXPECT_EQ(test::ReadFile(home.Root() / "cache" / "kelvarra-client" / "Temp" / "data.bin"), kBody);
  EXPECT_EQ(server.RequestCount("/client/data.bin"), 1);

  // A second download replaces the file whole.
  server.Put("/client/data.bin", "2.3\r\n");
  ASSERT_TRUE(DownloadFile(ProjectUrl("/client/data.bin"), temp + "data.bin"));
  EXPECT_EQ(test::ReadFile(home.Root() / "cache" / "kelvarra-client" / "Temp" / "data.bin"),
            "2.3\r\n");

  // A prefix with no z: drive still gets the private folder, never the current directory.
  fs::remove(home.Prefix() / "dosdevices" / "z:");
  const WinPath host = GetTempFolder();
  EXPECT_EQ(host.text().back(), '/');
  ASSERT_TRUE(DownloadFile(ProjectUrl("/client/data.bin"), host + "fresh.bin"));
  EXPECT_EQ(test::ReadFile(home.Root() / "cache" / "kelvarra-client" / "Temp" / "fresh.bin"),
            "2.3\r\n");
  EXPECT_TRUE(CwdFiles().empty());
}

// A server that fails, trickles, stalls, cuts, redirects in a loop or never ends its
// answer: every transfer ends within its bounds (the test would hang otherwise), gives
// false and leaves the former file and nothing else.
TEST_F(Download, HostileServersAreCutOffWithinTheBounds) {
  SetDownloadTimesForTests(1, 2);
  struct Case {
    const char* mode;
    bool installerToo;  // whether an installer's bounds end it as well
  } cases[] = {{"404", true},     {"500", true},  {"cut", true},  {"stall", true},
               {"trickle", true}, {"loop", true}, {"drip", true}, {"endless", false}};
  for (const Case& c : cases) {
    for (bool small : {true, false}) {
      if (!small && !c.installerToo) continue;
      const std::string label = std::string(c.mode) + (small ? " version file" : " installer");
      test::WriteFile(home.Cwd() / "data.bin", "old");
      server.Fail("/client/data.bin", c.mode);
      EXPECT_FALSE(DownloadFile(ProjectUrl("/client/data.bin"), WinPath("data.bin"),
                                small ? kSmallFileBounds : kInstallerBounds))
          << label;
      EXPECT_EQ(test::ReadFile(home.Cwd() / "data.bin"), "old") << label;
      EXPECT_EQ(CwdFiles(), std::vector<std::string>{"data.bin"}) << label;
      server.Reset();
    }
  }
  SetDownloadTimesForTests(0, 0);
  EXPECT_FALSE(DownloadFile(ProjectUrl("/client/missing.txt"), WinPath("missing.txt")));
  EXPECT_FALSE(fs::exists(home.Cwd() / "missing.txt"));
}

TEST_F(Download, SmallFilesAreBoundInSize) {
  const std::string limit(1 << 20, '2');
  server.Put("/client/aktualizace.txt", limit);
  ASSERT_TRUE(DownloadFile(ProjectUrl("/client/aktualizace.txt"), WinPath("aktualizace.txt"),
                           kSmallFileBounds));
  EXPECT_EQ(fs::file_size(home.Cwd() / "aktualizace.txt"), limit.size());

  server.Put("/client/aktualizace.txt", limit + "3");
  EXPECT_FALSE(DownloadFile(ProjectUrl("/client/aktualizace.txt"), WinPath("aktualizace.txt"),
                            kSmallFileBounds));
  EXPECT_EQ(fs::file_size(home.Cwd() / "aktualizace.txt"), limit.size());
  EXPECT_EQ(CwdFiles(), std::vector<std::string>{"aktualizace.txt"});
  // An installer may be larger.
  EXPECT_TRUE(DownloadFile(ProjectUrl("/client/aktualizace.txt"), WinPath("aktualizace.exe")));
}

TEST_F(Download, EveryFailureIsLoggedWithItsCause) {
  SetDownloadTimesForTests(1, 2);
  server.Fail("/client/aktualizace.txt", "404");
  server.Fail("/client/aktualizacePack.txt", "trickle");
  server.Fail("/client/KvRClientPack.exe", "endless");
  EXPECT_FALSE(
      DownloadFile(ProjectUrl("/client/aktualizace.txt"), WinPath("a.txt"), kSmallFileBounds));
  EXPECT_FALSE(
      DownloadFile(ProjectUrl("/client/aktualizacePack.txt"), WinPath("p.txt"), kSmallFileBounds));
  EXPECT_FALSE(
      DownloadFile(ProjectUrl("/client/KvRClientPack.exe"), WinPath("p.exe"), kSmallFileBounds));
  EXPECT_FALSE(DownloadFile(ProjectUrl("/client/data.bin"), WinPath("no folder\\data.bin")));
  SetDownloadTimesForTests(0, 0);

  const auto lineOf = [](const std::string& url) { return test::LastLogLine(url); };
  const std::string log = test::ReadFile(log::FilePath().str());
  const std::string notFound = lineOf("http://kelvarra.cz/client/aktualizace.txt");
  EXPECT_NE(notFound.find("[download]"), std::string::npos) << log;
  EXPECT_NE(notFound.find("error: 404"), std::string::npos) << notFound;
  EXPECT_NE(notFound.find("HTTP status 404"), std::string::npos) << notFound;
  EXPECT_NE(lineOf("http://kelvarra.cz/client/aktualizacePack.txt").find("too slow"),
            std::string::npos)
      << log;
  EXPECT_NE(lineOf("http://kelvarra.cz/client/KvRClientPack.exe").find("larger than 1048576 bytes"),
            std::string::npos)
      << log;
  EXPECT_NE(lineOf("http://kelvarra.cz/client/data.bin").find("No such file or directory"),
            std::string::npos)
      << log;
}

// A loopback address that was free a moment ago and has no listener now.
std::string ClosedLoopbackAddress() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

TEST_F(Download, ArrivedBytesAreFlushedBeforeTheyTakeThePlace) {
  auto& spy = test::FsyncSpy::Get();
  spy.Clear();
  ASSERT_TRUE(DownloadFile(ProjectUrl("/client/data.bin"), WinPath("data.bin")));
  EXPECT_TRUE(spy.WasSynced((home.Cwd() / "data.bin").c_str()));
  EXPECT_TRUE(spy.WasSynced(home.Cwd().c_str()));

  // Bytes that could not be flushed are a failed download: the former file stays.
  test::WriteFile(home.Cwd() / "data.bin", "old");
  spy.FailWith(EIO);
  const bool fetched = DownloadFile(ProjectUrl("/client/data.bin"), WinPath("data.bin"));
  spy.FailWith(0);
  EXPECT_FALSE(fetched);
  EXPECT_EQ(test::ReadFile(home.Cwd() / "data.bin"), "old");
  EXPECT_EQ(CwdFiles(), std::vector<std::string>{"data.bin"});
}

TEST_F(Download, UnreachableProxyGivesFalse) {
  const test::EnvVar proxy("http_proxy", ClosedLoopbackAddress());
  EXPECT_FALSE(DownloadFile(ProjectUrl("/client/data.bin"), WinPath("data.bin")));
  EXPECT_FALSE(fs::exists(home.Cwd() / "data.bin"));
}

TEST_F(Download, FollowsRedirectsAndHonoursNoProxy) {
  // "/Client" answers with a redirect to "/Client/".
  ASSERT_TRUE(DownloadFile(ProjectUrl("/Client"), WinPath("home.html")));
  EXPECT_NE(test::ReadFile(home.Cwd() / "home.html").find("Kelvarra client"), std::string::npos);

  // A host named in no_proxy is asked directly, not through the (dead) proxy.
  const std::string direct =
      "http://127.0.0.1:" + std::to_string(server.Port()) + "/client/data.bin";
  const test::EnvVar proxy("http_proxy", ClosedLoopbackAddress());
  const test::EnvVar noProxy("no_proxy", "127.0.0.1");
  EXPECT_TRUE(DownloadFile(direct, WinPath("direct.bin")));
  noProxy.Set(std::nullopt);
  EXPECT_FALSE(DownloadFile(direct, WinPath("again.bin")));
}

TEST_F(Download, UnwritableLocalFileGivesFalse) {
  EXPECT_FALSE(DownloadFile(ProjectUrl("/client/data.bin"), WinPath("no folder\\data.bin")));

  fs::create_directory(home.Cwd() / "folder.bin");
  EXPECT_FALSE(DownloadFile(ProjectUrl("/client/data.bin"), WinPath("folder.bin")));
  EXPECT_TRUE(fs::is_directory(home.Cwd() / "folder.bin"));

  test::WriteFile(home.Cwd() / "readonly.bin", "old");
  fs::permissions(home.Cwd() / "readonly.bin", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_FALSE(DownloadFile(ProjectUrl("/client/data.bin"), WinPath("readonly.bin")));
  EXPECT_EQ(test::ReadFile(home.Cwd() / "readonly.bin"), "old");
  EXPECT_EQ(CwdFiles(), (std::vector<std::string>{"folder.bin", "readonly.bin"}));
}

// A transfer cancelled from another thread ends at once, whether the server has not answered
// yet or is half-way through the body: false, the former file and no partial one, and the log
// says it was cancelled, not that it failed.
TEST_F(Download, CancelEndsTheTransferAtOnce) {
  const std::string url = ProjectUrl("/client/big.bin");
  server.Put("/client/big.bin", std::string(1 << 20, 'k'));  // a minute at the slow pace
  for (const std::string mode : {"stall", "slow"}) {
    test::WriteFile(home.Cwd() / "data.bin", "old");
    server.Fail("/client/big.bin", mode);
    const int asked = server.RequestCount("/client/big.bin");
    TransferControl control;
    bool fetched = true;
    std::thread transfer(
        [&] { fetched = DownloadFile(url, WinPath("data.bin"), kInstallerBounds, &control); });
    EXPECT_TRUE(test::PollUntil([&] {
      return server.RequestCount("/client/big.bin") > asked &&
             (mode != "slow" || control.Received() > 0);
    })) << mode;
    control.Cancel();
    transfer.join();
    EXPECT_FALSE(fetched) << mode;
    EXPECT_EQ(test::ReadFile(home.Cwd() / "data.bin"), "old") << mode;
    EXPECT_EQ(CwdFiles(), std::vector<std::string>{"data.bin"}) << mode;
    const std::string line = test::LastLogLine(url);
    EXPECT_NE(line.find("cancelled: " + url + " into data.bin"), std::string::npos) << line;
    server.Reset();
  }

  // Cancelled before it began: nothing is asked for.
  TransferControl cancelled;
  cancelled.Cancel();
  EXPECT_FALSE(DownloadFile(url, WinPath("early.bin"), kInstallerBounds, &cancelled));
  EXPECT_EQ(server.RequestCount("/client/big.bin"), 2);
  EXPECT_EQ(CwdFiles(), std::vector<std::string>{"data.bin"});
}

TEST_F(Download, ControlFollowsTheBody) {
  TransferControl control;
  ASSERT_TRUE(DownloadFile(ProjectUrl("/client/data.bin"), WinPath("data.bin"), kInstallerBounds,
                           &control));
  EXPECT_EQ(control.Received(), kBody.size());
  EXPECT_EQ(control.Announced(), kBody.size());

  // A body without a length announces none.
  SetDownloadTimesForTests(1, 1);
  server.Fail("/client/data.bin", "drip");
  TransferControl unsized;
  EXPECT_FALSE(DownloadFile(ProjectUrl("/client/data.bin"), WinPath("data.bin"), kInstallerBounds,
                            &unsized));
  SetDownloadTimesForTests(0, 0);
  EXPECT_GT(unsized.Received(), 0u);
  EXPECT_EQ(unsized.Announced(), 0u);
}

// The time a body may take grows with the length it announces; one that announces none has a
// time and size of its own, which do not bind one that does.
TEST_F(Download, TransferBoundsFollowTheAnnouncedLength) {
  server.Put("/client/slow.bin", std::string(32 << 10, 's'));  // 2 s at the slow pace
  struct Case {
    const char* label;
    const char* mode;  // how the server answers; nullptr: at once
    TransferBounds bounds;
    const char* failure;  // what the log says; nullptr: it arrives
  } cases[] = {
      {"announced, in time",
       "slow",
       {.averageBytesPerSecond = 8 << 10, .startSeconds = 1},
       nullptr},
      {"announced, too slow on average",
       "slow",
       {.averageBytesPerSecond = 64 << 10, .startSeconds = 1},
       "the file did not arrive within 1 s"},
      {"unannounced, too long", "drip", {.unannouncedSeconds = 1}, "did not arrive within 1 s"},
      {"unannounced, too large",
       "endless",
       {.unannouncedMaxBytes = 1 << 20},
       "the file is larger than 1048576 bytes"},
      {"announced, over the unannounced bounds",
       nullptr,
       {.unannouncedSeconds = 1, .unannouncedMaxBytes = 1000},
       nullptr},
  };
  for (const Case& c : cases) {
    server.Reset();
    if (c.mode) server.Fail("/client/slow.bin", c.mode);
    const std::string url = ProjectUrl("/client/slow.bin");
    const bool fetched = DownloadFile(url, WinPath("slow.bin"), c.bounds);
    EXPECT_EQ(fetched, c.failure == nullptr) << c.label;
    if (c.failure) {
      EXPECT_TRUE(CwdFiles().empty()) << c.label;
      const std::string line = test::LastLogLine(url);
      EXPECT_NE(line.find(c.failure), std::string::npos) << c.label << ": " << line;
    } else {
      EXPECT_EQ(fs::file_size(home.Cwd() / "slow.bin"), 32u << 10) << c.label;
      fs::remove(home.Cwd() / "slow.bin");
    }
  }
}

// Partial files of a launcher killed mid-download go at the next start; anything else in the
// folder, and partial files elsewhere, stay.
TEST_F(Download, PartialFilesOfAKilledRunAreRemovedFromTheTempFolder) {
  ASSERT_FALSE(GetTempFolder().empty());
  const fs::path temp = home.Root() / "cache" / "kelvarra-client" / "Temp";
  const struct {
    const char* name;
    bool partial;
  } files[] = {
      {"aktualizace.exe.tmp-Ab3xYz", true},
      {"aktualizacePack.exe.tmp-000000", true},
      {"aktualizace.exe", false},
      {"notes.tmp-1", false},
      {"a.tmp-ABCDEFG", false},
      {"b.tmp-AB_DEF", false},
      {".tmp-ABCDEF", false},
  };
  for (const auto& f : files) test::WriteFile(temp / f.name, "MZ");
  test::WriteFile(home.Cwd() / "aktualizace.exe.tmp-Ab3xYz", "MZ");

  RemovePartialDownloads();
  for (const auto& f : files) EXPECT_EQ(fs::exists(temp / f.name), !f.partial) << f.name;
  EXPECT_TRUE(fs::exists(home.Cwd() / "aktualizace.exe.tmp-Ab3xYz"));
  EXPECT_NE(test::LastLogLine("removed the partial file").find("aktualizacePack.exe.tmp-000000"),
            std::string::npos);
}

TEST(DownloadProgress, StartedAndFinishedStates) {
  test::FakeWindow window;
  ShowDownloadStarted(window);
  EXPECT_EQ(window.progress, (std::vector<std::string>{"0/100/0", "0/20/0", "0/20/15"}));
  ShowDownloadFinished(window);
  EXPECT_EQ(window.progress.back(), "0/20/20");
  EXPECT_EQ(window.progress.size(), 6u);
}

// Between the two, the bar moves by the bytes of the announced length, short of full.
TEST(DownloadProgress, BytesMoveTheBarBetweenTheStates) {
  const struct {
    std::uint64_t received, length;
    int position;
  } cases[] = {{0, 100, 15},  {19, 100, 15},  {20, 100, 16}, {60, 100, 18},
               {99, 100, 19}, {100, 100, 19}, {5000, 0, 15}};
  for (const auto& c : cases) {
    test::FakeWindow window;
    ShowDownloadStarted(window);
    ShowDownloadProgress(window, c.received, c.length);
    EXPECT_EQ(window.ProgressPosition(), c.position) << c.received << " of " << c.length;
    // Unchanged positions are not set again.
    EXPECT_EQ(window.progress.size(), c.position == 15 ? 3u : 4u);
  }
}

}  // namespace
}  // namespace kv
