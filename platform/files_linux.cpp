#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

#include "platform/errors.h"
#include "platform/paths.h"

namespace kv {
namespace {

// Whether the folder a missing file would live in is missing too (Windows then says 3,
// "path not found", instead of 2).
bool ParentMissing(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return false;
  const std::string parent = slash == 0 ? "/" : hostPath.substr(0, slash);
  struct stat st;
  return stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

[[noreturn]] void ThrowErrno(int err, const std::string& hostPath) {
  throw IoError(IoError::CodeFromErrno(err, err == ENOENT && ParentMissing(hostPath)));
}

int OpenForReading(const AnsiString& path) {
  const std::string host = HostPath(path);
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, host);
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    throw IoError(5);  // a folder is not a file to read
  }
  return fd;
}

// An existing destination must be a file we may write: a folder or a file with no write
// permission (Windows' read-only attribute) is refused, although a rename would replace it.
// Returns the mode the new file takes over, or 0 when there is none.
mode_t CheckDestination(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    ThrowErrno(errno, host);
  }
  if (S_ISDIR(st.st_mode)) throw IoError(5);
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(host.c_str(), W_OK) != 0)
    throw IoError(5);
  return st.st_mode & 07777;
}

// Creates a new, empty temporary file in the destination's folder.
int CreateTempBeside(const std::string& target, std::string& temp) {
  const std::size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[17];
    snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    temp = folder + "." + name + "." + suffix + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      const int err = errno;
      temp.clear();
      ThrowErrno(err, target);
    }
  }
  temp.clear();
  throw IoError(80);
}

void SyncFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);  // best effort: the rename is already done
    close(fd);
  }
}

}  // namespace

bool FileExists(const AnsiString& path) {
  try {
    struct stat st;
    return stat(HostPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  } catch (const IoError&) {
    return false;
  }
}

bool DeleteFile(const AnsiString& path) {
  try {
    return unlink(HostPath(path).c_str()) == 0;
  } catch (const IoError&) {
    return false;
  }
}

void WriteWholeFile(const AnsiString& path, std::string_view bytes) {
  OutFile out(path);
  out.Write(bytes.data(), bytes.size());
  out.Commit();
}

// --- InFile ---

InFile::InFile(const AnsiString& path) : fd_(OpenForReading(path)) {}

InFile::~InFile() {
  if (fd_ >= 0) close(fd_);
}

std::uint64_t InFile::Size() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) throw IoError(IoError::CodeFromErrno(errno));
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t InFile::Read(char* buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = read(fd_, buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw IoError(IoError::CodeFromErrno(errno));
  }
}

// --- OutFile ---

OutFile::OutFile(const AnsiString& path) : target_(HostPath(path)) {
  const mode_t mode = CheckDestination(target_);
  fd_ = CreateTempBeside(target_, temp_);
  if (mode != 0) fchmod(fd_, mode);  // the replacement keeps the file's permissions
}

OutFile::~OutFile() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());
}

void OutFile::Write(const char* data, std::size_t count) {
  if (fd_ < 0) throw IoError(103);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd_, data + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A call that wrote nothing fails with its own code; a block cut short is 101.
      if (n < 0 && done == 0) throw IoError(IoError::CodeFromErrno(errno));
      throw IoError(101);
    }
  }
}

void OutFile::Commit() {
  if (fd_ < 0) throw IoError(103);
  const int fd = fd_;
  fd_ = -1;
  const bool synced = fsync(fd) == 0;
  const int syncError = errno;
  if (close(fd) != 0 && synced) throw IoError(IoError::CodeFromErrno(errno));
  if (!synced) throw IoError(IoError::CodeFromErrno(syncError));
  if (rename(temp_.c_str(), target_.c_str()) != 0) ThrowErrno(errno, target_);
  temp_.clear();
  SyncFolderOf(target_);
}

// --- TextReader ---

struct TextReader::Impl {
  explicit Impl(const AnsiString& path) : file(path), buffer(64 * 1024) {}

  // The next byte without taking it, or -1 at the end of the file.
  int Peek() {
    if (pos == length) {
      length = file.Read(buffer.data(), buffer.size());
      pos = 0;
      if (length == 0) return -1;
    }
    return static_cast<unsigned char>(buffer[pos]);
  }

  InFile file;
  std::vector<char> buffer;
  std::size_t pos = 0;
  std::size_t length = 0;
  bool ended = false;  // a Ctrl-Z closed the text
};

namespace {
constexpr int kCtrlZ = 0x1A;
}

TextReader::TextReader(const AnsiString& path) : impl_(std::make_unique<Impl>(path)) {}

TextReader::~TextReader() = default;

bool TextReader::AtEnd() {
  if (impl_->ended) return true;
  const int c = impl_->Peek();
  if (c == kCtrlZ) impl_->ended = true;
  return c < 0 || c == kCtrlZ;
}

AnsiString TextReader::ReadLine() {
  AnsiString line;
  if (AtEnd()) return line;
  Impl& r = *impl_;
  for (;;) {
    const int c = r.Peek();
    if (c < 0) return line;
    // Take the plain bytes of the buffer in one piece.
    std::size_t end = r.pos;
    while (end < r.length && r.buffer[end] != '\n' && r.buffer[end] != '\r' &&
           r.buffer[end] != kCtrlZ)
      ++end;
    if (end > r.pos) {
      line.append(r.buffer.data() + r.pos, end - r.pos);
      r.pos = end;
      continue;
    }
    ++r.pos;
    if (c == '\n') return line;
    if (c == '\r') {
      if (r.Peek() == '\n') {
        ++r.pos;
        return line;
      }
      continue;  // a stray CR is dropped
    }
    // Ctrl-Z inside a line: the rest up to the next LF is skipped; another Ctrl-Z there
    // ends the text.
    for (;;) {
      const int s = r.Peek();
      if (s < 0) return line;
      ++r.pos;
      if (s == '\n') return line;
      if (s == kCtrlZ) {
        r.ended = true;
        return line;
      }
    }
  }
}

}  // namespace kv
