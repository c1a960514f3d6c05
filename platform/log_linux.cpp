#include "platform/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/folders.h"
#include "platform/local_time.h"
#include "platform/user_dirs.h"

namespace kv::log {
namespace {

constexpr off_t kRotateAt = 1 << 20;

std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}

HostPath Folder() { return XdgStateHome() / "kelvarra-client"; }

const char* LevelName(Level level) {
  switch (level) {
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
  }
  return "?";
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

int OpenLogFile() {
  try {
    CreateFolders(Folder());
  } catch (const std::exception&) {
    // The open below fails and says so by its result.
  }
  const std::string path = FilePath().str();
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && st.st_size >= kRotateAt)
    std::rename(path.c_str(), (path + ".1").c_str());
  return open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

}  // namespace

HostPath FilePath() { return Folder() / "kelvarra-client.log"; }

void Write(Level level, std::string_view area, const Utf8String& message) noexcept {
  const int saved = errno;
  try {
    std::string line = LocalTimeText("%Y-%m-%d %H:%M:%S");
    line += ' ';
    line += LevelName(level);
    line += " [";
    line += area;
    line += "] ";
    for (char c : message.str()) line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';

    std::lock_guard lock(LogMutex());
    WriteAll(STDERR_FILENO, line);
    // Opened per line: the launcher logs rarely, and a log removed by the user comes back.
    if (const int fd = OpenLogFile(); fd >= 0) {
      WriteAll(fd, line);
      ::close(fd);
    }
  } catch (...) {
    // Out of memory or a broken lock: the line is lost, what the launcher was doing goes on.
  }
  errno = saved;
}

int OpenForChildOutput() noexcept {
  try {
    std::lock_guard lock(LogMutex());
    if (const int fd = OpenLogFile(); fd >= 0) return fd;
  } catch (...) {
    // as when the log cannot be opened
  }
  return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

}  // namespace kv::log
