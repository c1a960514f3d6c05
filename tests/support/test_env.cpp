/*
 * Gives a test its own folder tree, environment and current directory, plus helpers for files,
 * polling and the log. TempHome creates the folders before it points the variables and the process
 * at them, and its destructor leaves the tree before deleting it. BlockedStoreLock works inside
 * such a home, so it must end before the home does.
 */
#include "tests/support/test_env.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/log.h"

namespace fs = std::filesystem;

namespace kv::test {

TempHome::TempHome() {
  std::string pattern = (fs::temp_directory_path() / "kvtest-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  fs::create_directories(DriveC());
  fs::create_directories(Prefix() / "dosdevices");
  // The target resolves from the link's own folder, so "c:" leads to drive_c beside dosdevices.
  fs::create_directory_symlink("../drive_c", Prefix() / "dosdevices" / "c:");
  fs::create_directory_symlink("/", Prefix() / "dosdevices" / "z:");
  fs::create_directories(ConfigHome());
  fs::create_directories(Cwd());
  env_.emplace_back("HOME", root_.string());
  env_.emplace_back("XDG_CONFIG_HOME", ConfigHome().string());
  env_.emplace_back("XDG_CACHE_HOME", (root_ / "cache").string());
  env_.emplace_back("XDG_STATE_HOME", (root_ / "state").string());
  env_.emplace_back("WINEPREFIX", Prefix().string());
  oldCwd_ = fs::current_path();
  fs::current_path(Cwd());
}

TempHome::~TempHome() {
  std::error_code ec;
  // The error_code overloads keep the destructor from throwing. Owner rights are added to the root
  // folder itself, not to its contents, in case a test took them away.
  fs::current_path(oldCwd_, ec);
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

BlockedStoreLock::BlockedStoreLock(const TempHome& home)
    : lock_(home.UserReg().string() + ".lock") {
  // A lock file left by an earlier save would make create_directories fail, so it goes first.
  fs::remove(lock_);
  fs::create_directories(lock_);
}

BlockedStoreLock::~BlockedStoreLock() {
  std::error_code ec;
  fs::remove(lock_, ec);
}

static fs::path EnvPath(const char* name) {
  const char* v = std::getenv(name);
  if (!v) throw std::runtime_error(std::string(name) + " is not set; run the tests through ctest");
  return v;
}

fs::path SourceDir() { return EnvPath("KV_SOURCE_DIR"); }
fs::path BinaryDir() { return EnvPath("KV_BINARY_DIR"); }

std::string Python() {
  const char* p = std::getenv("KV_PYTHON");
  // An empty variable counts as unset.
  return p && *p ? p : "python3";
}

bool PollUntil(const std::function<bool()>& condition, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    // The condition is tested before the deadline, so it runs at least once even with a bound of
    // zero.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string LastLogLine(const std::string& text) {
  const std::string log = ReadFile(log::FilePath().str());
  const std::size_t at = log.rfind(text);
  if (at == std::string::npos) return {};
  // For the log "a\nfoo x\n" and the text "x", the match is at 6 and the newline before it at 1,
  // so 5 characters from 2 give "foo x". A last line without a newline is taken to its end.
  const std::size_t begin = log.rfind('\n', at);
  const std::size_t start = begin == std::string::npos ? 0 : begin + 1;
  return log.substr(start, log.find('\n', at) - start);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out << bytes;
}

void WriteProgram(const fs::path& path, const std::string& script) {
  WriteFile(path, script);
  // A stream creates files without execute permission, so the mode is set afterwards.
  fs::permissions(path, fs::perms(0755));
}

}  // namespace kv::test
