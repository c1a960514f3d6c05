#pragma once
// A private home for one test: HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_STATE_HOME,
// WINEPREFIX and the current directory all point into a fresh temporary folder, removed
// afterwards; the variables and the directory are put back then.
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/env_var.h"

namespace kv::test {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Prefix() const { return root_ / "wineprefix"; }
  std::filesystem::path DriveC() const { return Prefix() / "drive_c"; }
  std::filesystem::path ConfigHome() const { return root_ / "config"; }
  std::filesystem::path UserReg() const { return ConfigHome() / "kelvarra-client" / "user.reg"; }
  std::filesystem::path Cwd() const { return root_ / "cwd"; }

 private:
  std::filesystem::path root_;
  std::filesystem::path oldCwd_;
  std::deque<EnvVar> env_;
};

// While it lives, the store's lock cannot be taken (a folder stands where the lock file goes),
// so every store write fails and the store file stays as it is.
class BlockedStoreLock {
 public:
  explicit BlockedStoreLock(const TempHome& home);
  ~BlockedStoreLock();
  BlockedStoreLock(const BlockedStoreLock&) = delete;
  BlockedStoreLock& operator=(const BlockedStoreLock&) = delete;

 private:
  std::filesystem::path lock_;
};

// The source tree and the build tree (from the test environment).
std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();
// The Python the build found (KV_PYTHON), else python3.
std::string Python();

// Polls `condition` until it holds or `bound` has passed; whether it held.
bool PollUntil(const std::function<bool()>& condition,
               std::chrono::seconds bound = std::chrono::seconds(60));

// The last line of the launcher's log that holds `text`; empty when none does.
std::string LastLogLine(const std::string& text);

// Whole-file helpers for fixtures.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// An executable script: a stand-in for a program the launcher starts.
void WriteProgram(const std::filesystem::path& path, const std::string& script);

}  // namespace kv::test
