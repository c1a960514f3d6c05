// The store under injected disk faults (ENOSPC, EIO) on its open, write, fsync and rename:
// a real process runs the real save routines with a preloaded library that makes those
// calls fail. After every fault the file holds the old or the new content whole, a save
// that reports success stored every value, a failed one said so, and the program went on.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/constants.h"
#include "core/settings_store.h"
#include "platform/desktop/autostart.h"
#include "tests/support/driver_process.h"
#include "tests/support/store_driver.h"
#include "tests/support/test_env.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

struct State {
  std::string store;
  bool entry;  // the autostart entry exists
  bool operator==(const State&) const = default;
};

class StoreFaults : public ::testing::Test {
 protected:
  test::TempHome home;
  std::string oldBytes;

  void SetUp() override {
    SaveDialog(test::DriverDialog("old"), true, test::kDriverProgram);
    SaveServerList(test::DriverList(5, "old"));
    StoreOnClose(test::DriverPlacement("old"), test::kDriverProgram);
    oldBytes = test::ReadFile(home.UserReg());
  }
  State Now() const {
    return {test::StoreContent(home.UserReg()), fs::exists(AutostartFile().str())};
  }
  void Restore() {
    test::ReplaceWith(home.UserReg(), oldBytes);
    fs::remove(AutostartFile().str());
  }
  // Runs the driver; returns its second line ("ok" or "error: ...").
  std::string Run(const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& env = {}) {
    test::DriverProcess driver(args, env);
    EXPECT_EQ(driver.Line(), "start");
    const std::string result = driver.Line();
    EXPECT_EQ(driver.Line(), "alive") << result;
    const int status = driver.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return result;
  }
};

TEST_F(StoreFaults, EveryFaultLeavesTheOldOrTheNewStoreAndIsReported) {
  const struct {
    std::vector<std::string> args;
    // The first value of the routine, or the start-up value when its autostart entry failed.
    std::vector<std::string> errors;
  } routines[] = {
      {{"settings", "new", "8"},
       {A("error: Failed to set data for 'umístění'"),
        "error: Failed to set data for 'ClientKvR'"}},
      {{"close", "new", "8"}, {"error: Failed to set data for 'name'"}},
  };
  const State old = Now();
  ASSERT_FALSE(old.entry);
  for (const auto& routine : routines) {
    SCOPED_TRACE(routine.args[0]);
    ASSERT_EQ(Run(routine.args), "ok");
    const State saved = Now();
    ASSERT_NE(saved, old);
    int faults = 0;
    for (const char* error : {"ENOSPC", "EIO"}) {
      for (const char* call : {"open", "write", "fsync", "rename"}) {
        for (int after = 0;; ++after) {
          SCOPED_TRACE(std::string(call) + " " + error + " after " + std::to_string(after));
          Restore();
          const fs::path log = home.Root() / "faults.log";
          fs::remove(log);
          const std::string result =
              Run(routine.args, {{"LD_PRELOAD", std::getenv("KV_FAULT_SHIM")},
                                 {"KV_FAULT_CALL", call},
                                 {"KV_FAULT_AFTER", std::to_string(after)},
                                 {"KV_FAULT_ERRNO", error},
                                 {"KV_FAULT_DIR", home.ConfigHome().string()},
                                 {"KV_FAULT_LOG", log.string()}});
          const State now = Now();  // parses, or the test fails here
          if (result == "ok") {
            EXPECT_EQ(now, saved);
          } else {
            // A write error naming the value, or the first read of the routine refused.
            const bool unreadable = result.rfind("error: Cannot read the registry file '", 0) == 0;
            EXPECT_TRUE(unreadable || std::find(routine.errors.begin(), routine.errors.end(),
                                                result) != routine.errors.end())
                << result;
            EXPECT_EQ(now, old);
          }
          if (!fs::exists(log)) break;  // every such call of the save succeeded
          ++faults;
          ASSERT_LT(after, 50) << "the fault never stops firing";
        }
      }
    }
    EXPECT_GE(faults, 8);  // each kind of call was hit at least once per error
    Restore();
  }
}

}  // namespace
}  // namespace kv
