// Real processes saving a real store: a save of 1,000 servers killed at 100 moments, and
// two launchers saving at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/constants.h"
#include "core/settings_store.h"
#include "platform/desktop/autostart.h"
#include "platform/store/registry.h"
#include "tests/support/driver_process.h"
#include "tests/support/fake_window.h"
#include "tests/support/store_driver.h"
#include "tests/support/test_env.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The list and the placement as the next start loads them; no message may come with them.
struct Loaded {
  TServerList servers;
  std::vector<std::string> placement;
};
Loaded Load() {
  LauncherState state;
  Loaded loaded;
  test::FakeWindow window;
  LoadSettings(state, loaded.servers, window, test::kDriverProgram);
  EXPECT_TRUE(window.messages.empty()) << window.messages[0];
  loaded.placement = window.placementLog;
  return loaded;
}

TEST(StoreCrash, SaveKilledAtAnyMomentLeavesTheOldOrTheNewListWhole) {
  test::TempHome home;
  constexpr int kServers = 1000;
  // The old list; the new one is it after deleting the first server, so every entry moves.
  TServerList old = test::DriverList(kServers + 1, "x");
  SaveServerList(old);
  StoreOnClose(test::DriverPlacement("old"), test::kDriverProgram);
  const std::string oldBytes = test::ReadFile(home.UserReg());
  const Loaded before = Load();
  test::ReplaceWith(home.UserReg(), oldBytes);

  // One whole save, to spread the kills over its length.
  Clock::duration length;
  const std::vector<std::string> save{"shift", "x", std::to_string(kServers + 1)};
  {
    test::DriverProcess driver(save);
    ASSERT_EQ(driver.Line(), "start");
    const auto start = Clock::now();
    ASSERT_EQ(driver.Line(), "ok");
    length = Clock::now() - start;
    driver.Wait();
  }
  const Loaded after = Load();
  ASSERT_EQ(after.servers.size(), static_cast<std::size_t>(kServers));
  ASSERT_EQ(after.servers.front(), old[1]);
  ASSERT_NE(after.placement, before.placement);

  int sawOld = 0, sawNew = 0;
  for (int moment = 0; moment < 100; ++moment) {
    SCOPED_TRACE("moment " + std::to_string(moment));
    test::ReplaceWith(home.UserReg(), oldBytes);
    {
      test::DriverProcess driver(save);
      ASSERT_EQ(driver.Line(), "start");
      std::this_thread::sleep_for(length * moment / 100);  // the moment of the kill, not a wait
      driver.Kill();
      driver.Wait();
    }
    const Loaded now = Load();
    if (now.servers == before.servers) {
      EXPECT_EQ(now.placement, before.placement);
      ++sawOld;
    } else {
      EXPECT_EQ(now.servers, after.servers);
      EXPECT_EQ(now.placement, after.placement);
      ++sawNew;
    }
  }
  std::printf("killed saves: %d left the old list, %d the new one\n", sawOld, sawNew);
}

TEST(StoreCrash, TwoLaunchersSavingAtOnceLoseNoValue) {
  test::TempHome home;
  constexpr int kRounds = 100;
  {
    test::DriverProcess first({"race", "0", std::to_string(kRounds)});
    test::DriverProcess second({"race", "1", std::to_string(kRounds)});
    for (test::DriverProcess* d : {&first, &second}) {
      EXPECT_EQ(d->Line(), "start");
      EXPECT_EQ(d->Line(), "ok");
      EXPECT_EQ(d->Line(), "alive");
      const int status = d->Wait();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }
  TRegistry reg(KEY_READ);
  ASSERT_TRUE(reg.OpenKey(SettingsKey("race"), false));
  int present = 0;
  for (int id = 0; id < 2; ++id)
    for (int r = 0; r < kRounds; ++r) {
      const std::string name = "p" + std::to_string(id) + "_" + std::to_string(r);
      present += reg.ValueExists(name) && reg.ReadInteger(name) == r;
    }
  EXPECT_EQ(present, 2 * kRounds);

  // The list is one launcher's last one, whole.
  const Loaded loaded = Load();
  EXPECT_TRUE(loaded.servers == test::DriverList(3, "p0r" + std::to_string(kRounds - 1)) ||
              loaded.servers == test::DriverList(3, "p1r" + std::to_string(kRounds - 1)));
  // The start-up value and its autostart entry agree: the last writer set both.
  ASSERT_TRUE(reg.OpenKey(RunKey, false));
  EXPECT_EQ(reg.ValueExists("ClientKvR"), fs::exists(AutostartFile().str()));
}

}  // namespace
}  // namespace kv
