#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/files/atomic_file.h"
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

// `cause` names the step, the file and the reason.
[[noreturn]] void ThrowIoError(int err, const std::string& hostPath, std::string cause) {
  throw IoError(IoError::CodeFromErrno(err, err == ENOENT && ParentMissing(hostPath)),
                std::move(cause));
}

// `what` names the step and the file ("cannot open /games/wow/realmlist.wtf").
[[noreturn]] void ThrowErrno(int err, const std::string& hostPath, const std::string& what) {
  ThrowIoError(err, hostPath, what + ": " + std::strerror(err));
}

int OpenForReading(const HostPath& path) {
  const std::string& host = path.str();
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, host, "cannot open " + host + " for reading");
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    throw IoError(5, "cannot read " + host + ": it is a folder");  // not a file to read
  }
  return fd;
}

}  // namespace

bool FileExists(const WinPath& path) {
  try {
    struct stat st;
    return stat(ToHostPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  } catch (const IoError&) {
    return false;
  }
}

bool DeleteFile(const WinPath& path) {
  try {
    return unlink(ToHostPath(path).c_str()) == 0;
  } catch (const IoError&) {
    return false;
  }
}

void WriteWholeFile(const WinPath& path, std::string_view bytes) {
  OutFile out(path);
  out.Write(bytes.data(), bytes.size());
  out.Commit();
}

// --- InFile ---

InFile::InFile(const WinPath& path) : host_(ToHostPath(path)), fd_(OpenForReading(host_)) {}

InFile::~InFile() {
  if (fd_ >= 0) close(fd_);
}

std::uint64_t InFile::Size() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) ThrowErrno(errno, host_.str(), "cannot measure " + host_.str());
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t InFile::Read(char* buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = read(fd_, buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) ThrowErrno(errno, host_.str(), "cannot read " + host_.str());
  }
}

// --- OutFile ---

OutFile::OutFile(const WinPath& path) : host_(ToHostPath(path)) {
  try {
    file_ = std::make_unique<AtomicFileWriter>(host_);
  } catch (const std::system_error& e) {
    ThrowIoError(e.code().value(), host_.str(), e.what());  // its step, file and reason
  }
}

OutFile::~OutFile() = default;

void OutFile::Write(const char* data, std::size_t count) {
  if (!file_ || !file_->Open()) throw IoError(103, host_.str() + " is not open");
  try {
    file_->Write(data, count);
  } catch (const ShortWriteError& e) {
    throw IoError(101, e.what());  // a block cut short
  } catch (const std::system_error& e) {
    throw IoError(IoError::CodeFromErrno(e.code().value()), e.what());
  }
}

void OutFile::Commit() {
  if (!file_ || !file_->Open()) throw IoError(103, host_.str() + " is not open");
  try {
    file_->Commit();
  } catch (const std::system_error& e) {
    ThrowIoError(e.code().value(), host_.str(), e.what());  // its step, file and reason
  }
}

// --- TextReader ---

struct TextReader::Impl {
  explicit Impl(const WinPath& path) : file(path), buffer(64 * 1024) {}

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

TextReader::TextReader(const WinPath& path) : impl_(std::make_unique<Impl>(path)) {}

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
