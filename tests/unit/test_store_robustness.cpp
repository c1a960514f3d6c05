// The per-user store under stress: writers killed mid-write, two writers at once, and a
// damaged file.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "core/settings_store.h"
#include "platform/desktop/autostart.h"
#include "platform/store/registry.h"
#include "platform/store/store_set_aside.h"
#include "platform/store/wine_registry_format.h"
#include "tests/support/driver_process.h"
#include "tests/support/fake_window.h"
#include "tests/support/store_seed.h"
#include "tests/support/test_env.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Runs `body` in a child process that dies with the test.
pid_t Spawn(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  try {
    body();
  } catch (...) {
    _exit(2);
  }
  _exit(0);
}

// The child's wait status, bounded; a child that does not end in time fails the test.
int WaitFor(pid_t pid) {
  bool late = false;
  const int status = test::WaitBounded(pid, &late);
  if (late) ADD_FAILURE() << "child " << pid << " did not end in time";
  return status;
}

// Reads one byte from `fd`, waiting at most kDriverWaitMs; false at the end or on time-out.
bool ReadByte(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, test::kDriverWaitMs) != 1) return false;
  char c;
  return read(fd, &c, 1) == 1;
}

const char* kKey = "\\Software\\Robust";

// A value that shows whether it was written whole: its number, then a filler whose
// length and letter follow from the number.
std::string Payload(int i) {
  return std::to_string(i) + ":" + std::string(20000 + (i % 7) * 1000, char('a' + i % 26));
}

// The number of the payload in the file; the file must parse and the payload be whole.
int StoredPayload(const fs::path& file) {
  const reg::File parsed = reg::Parse(test::ReadFile(file));
  for (const reg::Key& key : parsed.keys)
    for (const reg::Value& v : key.values)
      if (v.name == "payload") {
        const int i = std::stoi(v.text);
        EXPECT_EQ(v.text, Payload(i));
        return i;
      }
  ADD_FAILURE() << "no payload";
  return -1;
}

TEST(StoreRobustness, WriterKilledAtAnyPointLeavesTheOldOrTheNewFile) {
  test::TempHome home;
  int next = 0;
  for (int round = 0; round < 40; ++round) {
    int ack[2];
    ASSERT_EQ(pipe(ack), 0);
    const pid_t pid = Spawn([&] {
      close(ack[0]);
      TRegistry reg;
      if (!reg.OpenKey(kKey, true)) _exit(3);
      for (int i = next;; ++i) {
        reg.WriteString("payload", Payload(i));
        if (write(ack[1], "w", 1) != 1) _exit(4);
      }
    });
    close(ack[1]);
    int acknowledged = 0;
    for (int want = 1 + round % 3; acknowledged < want; ++acknowledged)
      ASSERT_TRUE(ReadByte(ack[0])) << "writer stopped in round " << round;
    // Land the kill at a different point of the next write each round.
    const int spins = (round * 7919) % 400000;
    for (int spin = 0; spin < spins; ++spin) asm volatile("" ::: "memory");
    kill(pid, SIGKILL);
    const int status = WaitFor(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    while (ReadByte(ack[0])) ++acknowledged;  // writes done before the kill landed
    close(ack[0]);

    const int stored = StoredPayload(home.UserReg());
    EXPECT_TRUE(stored == next + acknowledged - 1 || stored == next + acknowledged)
        << "round " << round << ": " << stored << " after " << acknowledged << " from " << next;
    next = stored + 1;
  }
  // The next writer clears what killed writers left beside the file.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  reg.WriteString("payload", Payload(next));
  for (const auto& e : fs::directory_iterator(home.UserReg().parent_path()))
    EXPECT_TRUE(e.path().filename() == "user.reg" || e.path().filename() == "user.reg.lock")
        << e.path();
}

TEST(StoreRobustness, TwoWritersAtOnceLoseNoValue) {
  test::TempHome home;
  constexpr int kWrites = 100;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = Spawn([&] {
      close(gate[1]);
      char c;
      if (read(gate[0], &c, 1) != 0) _exit(3);  // both start when the gate closes
      TRegistry reg;
      if (!reg.OpenKey(kKey, true)) _exit(4);
      for (int j = 0; j < kWrites; ++j)
        reg.WriteInteger("w" + std::to_string(w) + "_" + std::to_string(j), j * 10 + w);
    });
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : writers) {
    const int status = WaitFor(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  TRegistry reg(KEY_READ);
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  int present = 0;
  for (int w = 0; w < 2; ++w)
    for (int j = 0; j < kWrites; ++j) {
      const std::string name = "w" + std::to_string(w) + "_" + std::to_string(j);
      if (reg.ValueExists(name) && reg.ReadInteger(name) == j * 10 + w) ++present;
    }
  EXPECT_EQ(present, 2 * kWrites);
}

// The damaged files seen in the wild: each is set aside byte for byte, the user is told once
// where it is, and the launcher starts as on a first start.
TEST(StoreRobustness, DamagedFileIsSetAsideOnceAndTheStoreStartsEmpty) {
  const struct {
    const char* what;
    std::string bytes;
  } damages[] = {
      {"garbage line",
       "WINE REGISTRY Version 2\n\n[Software\\\\Kv]\n\"v\"=dword:zz\n\"w\"=\"ok\"\n"},
      {"empty file", ""},
      {"raw cp1250", "WINE REGISTRY Version 2\n\n[Software\\\\Kv]\n\"v\"=\"\xe8\xed\"\n"},
      {"cut last line", "WINE REGISTRY Version 2\n\n[Software\\\\Kv] 1700000000\n\"w\"=\"o"},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    test::TempHome home;
    test::WriteFile(home.UserReg(), damage.bytes);

    LauncherState state;
    TServerList servers{{"kept", "", ""}};
    test::FakeWindow window;
    LoadSettings(state, servers, window, "C:\\kv");
    ASSERT_EQ(window.messages.size(), 1u);
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(home.UserReg().parent_path()))
      if (e.path().filename().string().rfind("user.reg.damaged-", 0) == 0)
        aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::ReadFile(aside[0]), damage.bytes);
    EXPECT_NE(window.messages[0].find(FromUtf8(Utf8String(aside[0].string()))), std::string::npos)
        << window.messages[0];
    EXPECT_NE(window.messages[0].find(A("poškozený")), std::string::npos);
    // A first start: the program path is stored, nothing else was there to load.
    EXPECT_EQ(servers, (TServerList{{"kept", "", ""}}));
    TRegistry reg(KEY_READ);
    ASSERT_TRUE(reg.OpenKey(A("\\Software\\quillbyte\\Kelvarra client pack\\umístění"), false));
    EXPECT_EQ(reg.ReadString(A("umístění")), "C:\\kv");

    // Told once: the next routines find a sound store.
    SaveServerList({{"a", "b", "c"}});
    StoreOnClose({}, "C:\\kv");
    test::FakeWindow next;
    LoadSettings(state, servers, next, "C:\\kv");
    EXPECT_TRUE(next.messages.empty());
    EXPECT_EQ(servers, (TServerList{{"a", "b", "c"}}));
    EXPECT_EQ(TakeStoreNotice(), "");
  }
}

// A damaged file that cannot be moved aside is never written over: the launcher goes on
// with an empty store, and saves fail with the write error.
TEST(StoreRobustness, DamagedFileThatCannotBeSetAsideIsNeverReplaced) {
  test::TempHome home;
  const std::string damaged = "WINE REGISTRY Version 2\n\"v\"=\"before any key\"\n";
  test::WriteFile(home.UserReg(), damaged);
  const test::BlockedStoreLock blocked(home);  // no lock, so no move

  TRegistry reg(KEY_READ);
  EXPECT_FALSE(reg.OpenKey("\\Software", false));
  const AnsiString notice = TakeStoreNotice();
  EXPECT_NE(notice.find(FromUtf8(Utf8String(home.UserReg().string()))), std::string::npos)
      << notice;
  EXPECT_FALSE(reg.OpenKey("\\Software", false));
  EXPECT_EQ(TakeStoreNotice(), "");  // once
  EXPECT_EQ(test::RegistryErrorOf([] {
              SaveServerList({{"a", "b", "c"}});
            }),
            "Failed to set data for 'name'");
  EXPECT_EQ(test::ReadFile(home.UserReg()), damaged);
}

// A store that cannot be written: a key that has to be created is a failed write, never a
// key silently skipped, and nothing of the routine is stored.
TEST(StoreRobustness, KeyThatCannotBeCreatedIsAWriteError) {
  test::TempHome home;
  SaveServerList({{"a", "b", "c"}});
  const std::string before = test::ReadFile(home.UserReg());
  // The folder keeps its file but takes no new one (a folder where the lock must go).
  const test::BlockedStoreLock blocked(home);

  const struct {
    std::function<void()> attempt;
    AnsiString message;
  } cases[] = {
      {[] { TRegistry().OpenKey("\\Software\\New", true); }, "Failed to set data for 'New'"},
      {[] {
         SaveServerList({{"a", "b", "c"}, {"d", "e", "f"}});
       },
       "Failed to set data for 'name'"},
      {[] {
         StoreOnClose({1, 2, 3, 4, false}, "C:\\kv");
       },
       A("Failed to set data for 'umístění'")},
      {[] { SaveDialog({}, true, "C:\\kv"); }, A("Failed to set data for 'umístění'")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::RegistryErrorOf(c.attempt), c.message);
    EXPECT_EQ(test::ReadFile(home.UserReg()), before);
  }
  EXPECT_FALSE(fs::exists(AutostartFile().str()));
}

// A read-only user.reg is refused like a read-only key and never replaced; one that is a
// symbolic link is written through the link, which stays.
TEST(StoreRobustness, ReadOnlyStoreIsRefusedAndALinkedOneWrittenThroughTheLink) {
  test::TempHome home;
  SaveServerList({{"a", "b", "c"}});
  StoreOnClose({0, 0, 9, 9, false}, "C:\\kv");
  const std::string before = test::ReadFile(home.UserReg());
  fs::permissions(home.UserReg(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const struct {
    std::function<void()> save;
    AnsiString message;
  } saves[] = {
      {[] {
         SaveServerList({{"d", "e", "f"}});
       },
       "Failed to set data for 'name'"},
      {[] {
         StoreOnClose({1, 2, 3, 4, true}, "C:\\kv");
       },
       A("Failed to set data for 'umístění'")},
  };
  for (const auto& save : saves) {
    EXPECT_EQ(test::RegistryErrorOf(save.save), save.message);
    EXPECT_EQ(test::ReadFile(home.UserReg()), before);
    EXPECT_EQ(fs::status(home.UserReg()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  // Reading and a start that changes nothing still work.
  LauncherState state;
  TServerList servers;
  test::FakeWindow window;
  LoadSettings(state, servers, window, "C:\\kv");  // the same program path: nothing to write
  EXPECT_EQ(servers, (TServerList{{"a", "b", "c"}}));
  EXPECT_TRUE(window.messages.empty());

  // Linked: the store lives elsewhere, as dotfile managers keep it.
  fs::permissions(home.UserReg(), fs::perms::owner_read | fs::perms::owner_write);
  const fs::path real = home.Root() / "dotfiles" / "user.reg";
  fs::create_directories(real.parent_path());
  fs::rename(home.UserReg(), real);
  fs::create_symlink(real, home.UserReg());
  SaveServerList({{"g", "h", "i"}});
  StoreOnClose({1, 2, 3, 4, true}, "C:\\kv");
  EXPECT_TRUE(fs::is_symlink(home.UserReg()));
  EXPECT_NE(test::ReadFile(real).find("\"name\"=\"g\""), std::string::npos);
  LoadSettings(state, servers, window, "C:\\kv");
  EXPECT_EQ(servers, (TServerList{{"g", "h", "i"}}));
}

// "počet" far above any real list is cut to the keys the store holds, with a message; a
// count a list can have loads its missing entries empty, as always.
TEST(StoreRobustness, HugeOrDamagedCountIsCutToTheStoredEntries) {
  const struct {
    int count;
    std::size_t loaded;
  } cases[] = {{1000, 1000}, {10001, 1}, {2147483647, 1}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    test::TempHome home;
    SaveServerList({{"a", "b", "c"}});
    {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey("\\Software\\quillbyte\\Kelvarra client pack", false));
      reg.WriteInteger(A("počet"), c.count);
    }
    LauncherState state;
    TServerList servers;
    test::FakeWindow window;
    LoadSettings(state, servers, window, "C:\\kv");
    ASSERT_EQ(servers.size(), c.loaded);
    EXPECT_EQ(servers[0], (TServerEntry{"a", "b", "c"}));
    if (c.loaded > 1) {
      EXPECT_EQ(servers.back(), TServerEntry{});
    }
    EXPECT_EQ(window.messages.size(), c.count == static_cast<int>(c.loaded) ? 0u : 1u);
    if (!window.messages.empty()) {
      EXPECT_NE(window.messages[0].find(std::to_string(c.count)), std::string::npos);
    }
    SaveServerList(servers);  // the close stores what was loaded
    StoreOnClose({}, "C:\\kv");
  }
}

}  // namespace
}  // namespace kv
