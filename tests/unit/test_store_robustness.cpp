// The per-user store under stress: writers killed mid-write, two writers at once, and a
// damaged file.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "core/settings_store.h"
#include "platform/reg_file.h"
#include "platform/registry.h"
#include "tests/support/fake_window.h"
#include "tests/support/test_env.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
constexpr int kWaitMs = 60'000;  // bound of every wait; never reached when all is well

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

// The child's wait status, waiting at most kWaitMs; the child is killed on time-out.
int WaitFor(pid_t pid) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    const int ready = poll(&p, 1, kWaitMs);
    close(pidfd);
    if (ready != 1) {
      ADD_FAILURE() << "child " << pid << " did not end in time";
      kill(pid, SIGKILL);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Reads one byte from `fd`, waiting at most kWaitMs; false at the end or on time-out.
bool ReadByte(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, kWaitMs) != 1) return false;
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

TEST(StoreRobustness, DamagedFileIsReportedAndKept) {
  test::TempHome home;
  const std::string damaged =
      "WINE REGISTRY Version 2\n\n[Software\\\\Kv]\n\"v\"=dword:zz\n\"w\"=\"ok\"\n";
  test::WriteFile(home.UserReg(), damaged);

  LauncherState state;
  TServerList servers;
  test::FakeWindow window;
  const std::function<void()> attempts[] = {
      [] { TRegistry(KEY_READ).OpenKey("\\Software\\Kv", false); },
      [] { TRegistry().OpenKey("\\Software\\New", true); },
      [] { TRegistry().WriteString("w", "x"); },
      [] { TRegistry().DeleteValue("w"); },
      [&] { LoadSettings(state, servers, window, "C:\\kv"); },
      [] { SaveServerList({{"a", "b", "c"}}); },
      [] { StoreOnClose({}, "C:\\kv"); },
  };
  for (const auto& attempt : attempts) {
    try {
      attempt();
      ADD_FAILURE() << "no error";
    } catch (const RegistryError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("'" + home.UserReg().string() + "'"), std::string::npos) << message;
      EXPECT_NE(message.find("damaged at line 4"), std::string::npos) << message;
    }
    EXPECT_EQ(test::ReadFile(home.UserReg()), damaged);
  }
  for (const auto& e : fs::directory_iterator(home.UserReg().parent_path()))
    EXPECT_TRUE(e.path().filename() == "user.reg" || e.path().filename() == "user.reg.lock")
        << e.path();
}

}  // namespace
}  // namespace kv
