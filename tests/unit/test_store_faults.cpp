// The store under injected disk faults (ENOSPC, EIO) on its open, write, fsync and rename:
// a real process runs the real save routines with a preloaded library that makes those
// calls fail. After every fault the file holds the old or the new content whole, a save
// that reports success stored every value, a failed one said so, and the program went on.
#include <gtest/gtest.h>

#include <algorithm>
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

// A folder that refuses new files while its files are writable (a shared game install, a
// locked-down config folder): every writer rewrites in place, and a fault on the way leaves
// each file with its old bytes or its new ones, never cut short.
TEST_F(StoreFaults, InPlaceRewritesKeepTheOldOrTheNewBytesUnderEveryFault) {
  const fs::path game = home.Root() / "game";
  fs::create_directories(game);
  const struct {
    const char* what;
    std::vector<std::string> args;
    fs::path folder;
    std::vector<std::pair<fs::path, std::string>> files;  // with their old bytes
  } writers[] = {
      {"store", {"close", "new", "8"}, home.UserReg().parent_path(), {{home.UserReg(), oldBytes}}},
      {"realmlist",
       {"realmlist", game.string() + "/", "kelvarra.cz"},
       game,
       {{game / "realmlist.wtf", "set realmlist a.much.longer.old.example.net"},
        {game / "WoW473519.wtf", "set realmlist old"}}},
      {"template copy",
       {"copy", (game / "copy.wtf").string(), "3"},
       game,
       {{game / "copy.wtf", "old"}}},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.what);
    const bool store = w.files.front().first == home.UserReg();
    // The store by its values (its time stamps change from save to save), the others by bytes.
    const auto read = [&](const fs::path& file) {
      if (!store) return test::ReadFile(file);
      try {
        return test::StoreContent(file);
      } catch (const std::exception&) {
        return "damaged: " + test::ReadFile(file);
      }
    };
    std::vector<std::string> old, fresh;
    for (const auto& [file, bytes] : w.files) {
      test::ReplaceWith(file, bytes);
      old.push_back(read(file));
    }
    const auto restore = [&] {
      for (const auto& [file, bytes] : w.files) test::ReplaceWith(file, bytes);
    };
    const auto now = [&] {
      std::vector<std::string> contents;
      for (const auto& file : w.files) contents.push_back(read(file.first));
      return contents;
    };
    const std::vector<std::pair<std::string, std::string>> env = {
        {"LD_PRELOAD", std::getenv("KV_FAULT_SHIM")},
        {"KV_FAULT_NEW_FILES", "refuse"},
        {"KV_FAULT_DIR", w.folder.string()}};
    ASSERT_EQ(Run(w.args, env), "ok");
    fresh = now();
    for (std::size_t i = 0; i < fresh.size(); ++i) ASSERT_NE(fresh[i], old[i]);
    int faults = 0;
    for (const char* error : {"ENOSPC", "EIO"}) {
      for (const char* call : {"write", "fsync"}) {
        for (int after = 0;; ++after) {
          SCOPED_TRACE(std::string(call) + " " + error + " after " + std::to_string(after));
          restore();
          const fs::path log = home.Root() / "faults.log";
          fs::remove(log);
          auto faulted = env;
          faulted.insert(faulted.end(), {{"KV_FAULT_CALL", call},
                                         {"KV_FAULT_AFTER", std::to_string(after)},
                                         {"KV_FAULT_ERRNO", error},
                                         {"KV_FAULT_LOG", log.string()}});
          const std::string result = Run(w.args, faulted);
          const std::vector<std::string> contents = now();
          for (std::size_t i = 0; i < contents.size(); ++i) {
            // The first realmlist file may be written before the second one fails.
            if (result == "ok" || contents[i] != old[i]) {
              EXPECT_EQ(contents[i], fresh[i]) << "file " << i << ": " << result;
            }
          }
          if (result != "ok") {
            EXPECT_EQ(contents.back(), old.back()) << result;
          }
          if (!fs::exists(log)) break;
          ++faults;
          ASSERT_LT(after, 50) << "the fault never stops firing";
        }
      }
    }
    EXPECT_GE(faults, 4);
    // Nothing was left beside the files: they were rewritten where they are.
    for (const auto& e : fs::directory_iterator(w.folder))
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    restore();
  }
}

// A replacement that cannot take the file's mode is given up before it is written, and its
// temporary file goes with it.
TEST_F(StoreFaults, AFailedModeCopyLeavesNoTemporaryFile) {
  const fs::path game = home.Root() / "game";
  test::WriteFile(game / "realmlist.wtf", "set realmlist old");
  test::WriteFile(game / "WoW473519.wtf", "set realmlist old");
  const std::string result = Run({"realmlist", game.string() + "/", "kelvarra.cz"},
                                 {{"LD_PRELOAD", std::getenv("KV_FAULT_SHIM")},
                                  {"KV_FAULT_CALL", "chmod"},
                                  {"KV_FAULT_DIR", game.string()}});
  EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(game)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"WoW473519.wtf", "realmlist.wtf"}));
  EXPECT_EQ(test::ReadFile(game / "realmlist.wtf"), "set realmlist old");
}

}  // namespace
}  // namespace kv
