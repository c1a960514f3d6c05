#pragma once
// Runs the store driver (tests/support/store_driver.cpp) as a real process and reads its
// report; every wait is bounded and a child dies with the test.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/wine_registry_format.h"
#include "tests/support/test_env.h"

namespace kv::test {

inline constexpr int kDriverWaitMs = 120'000;  // never reached when all is well

// The child's wait status, waiting at most kDriverWaitMs; a child that outlives the bound is
// killed, and `timedOut` (when given) says so.
inline int WaitBounded(pid_t pid, bool* timedOut = nullptr) {
  bool late = false;
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    late = poll(&p, 1, kDriverWaitMs) != 1;
    close(pidfd);
    if (late) kill(pid, SIGKILL);
  }
  if (timedOut) *timedOut = late;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

class DriverProcess {
 public:
  // Starts the driver with `args`, the environment of the test plus `env`.
  DriverProcess(const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env = {}) {
    const char* driver = std::getenv("KV_STORE_DRIVER");
    if (!driver)
      throw std::runtime_error("KV_STORE_DRIVER is not set; run the tests through ctest");
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], STDOUT_FILENO);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(driver)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(driver, argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
  }
  ~DriverProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (out_ >= 0) close(out_);
  }
  DriverProcess(const DriverProcess&) = delete;
  DriverProcess& operator=(const DriverProcess&) = delete;

  // The next line of the report; empty at its end or after the bound.
  std::string Line() {
    while (true) {
      const std::size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, kDriverWaitMs) != 1) return {};
      char chunk[4096];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  void Kill() { kill(pid_, SIGKILL); }

  // The wait status; the child is killed when it outlives the bound.
  int Wait() {
    if (pid_ <= 0) return status_;
    status_ = WaitBounded(pid_);
    pid_ = -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = 0;
  std::string buffer_;
};

// The store's content without its time stamps: "key\nname=type:data" lines in file order.
// Throws when the file does not parse.
inline std::string StoreContent(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file)) return "(none)";
  std::string out;
  for (const reg::Key& key : reg::Parse(ReadFile(file)).keys) {
    out += "[" + key.path + "]\n";
    for (const reg::Value& v : key.values)
      out += v.name + "=" + std::to_string(v.type) + ":" + v.text + std::to_string(v.dword) +
             v.bytes + "\n";
  }
  return out;
}

// Puts `bytes` in place as a new file, as a writer would: readers that remember the old
// file by its identity see the change.
inline void ReplaceWith(const std::filesystem::path& file, const std::string& bytes) {
  const std::filesystem::path temp = file.string() + ".fixture";
  WriteFile(temp, bytes);
  std::filesystem::rename(temp, file);
}

}  // namespace kv::test
