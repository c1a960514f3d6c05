#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <vector>

namespace kv {
namespace {

[[noreturn]] void Fail(int err, const std::string& what) {
  throw std::system_error(err, std::generic_category(), what);
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path finally names: its symbolic links followed, relative ones from the
// link's own folder. A dangling link names the file it would create.
std::string FollowLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::array<char, PATH_MAX> link;
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size())
      Fail(n < 0 ? errno : ENAMETOOLONG, "cannot follow " + path);
    const std::string to(link.data(), static_cast<std::size_t>(n));
    path = to.front() == '/' ? to : Folder(path) + "/" + to;
  }
  Fail(ELOOP, "too many links at " + path);
}

// Creates a new temporary file beside `target`, its mode under the umask like any new file.
int CreateBeside(const std::string& target, mode_t mode, std::string& temp) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = target + std::string(kTempSuffix);
    for (std::size_t i = 0; i < kTempRandomLength; ++i) temp += kChars[pick(random)];
    const int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  temp.clear();
  return -1;
}

// An unnamed file outside the target's folder that holds the bytes of an in-place rewrite
// until Commit: in $TMPDIR, else /tmp or /var/tmp.
int CreateStaging() {
  std::vector<std::string> folders;
  if (const char* dir = std::getenv("TMPDIR"); dir && dir[0] == '/') folders.emplace_back(dir);
  folders.emplace_back("/tmp");
  folders.emplace_back("/var/tmp");
  int err = ENOENT;
  for (const std::string& folder : folders) {
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
      std::string name = folder + "/kelvarra-staging-XXXXXX";
      fd = mkostemp(name.data(), O_CLOEXEC);
      if (fd >= 0) unlink(name.c_str());
    }
    if (fd >= 0) return fd;
    err = errno;
  }
  errno = err;
  return -1;
}

void WriteAll(int fd, const char* data, std::size_t count, const std::string& what) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, data + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int err = n < 0 ? errno : ENOSPC;
    if (done > 0) throw ShortWriteError(err, std::generic_category(), "cannot write " + what);
    Fail(err, "cannot write " + what);
  }
}

void SyncFolder(const std::string& folder) {
  UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Best effort: the rename is done, and a folder that cannot be opened cannot be flushed.
  if (fd.get() >= 0) fsync(fd.get());
}

// Copies `from` from its start over `to` from its start, in pieces of 1 MiB (a store or a
// realmlist file in one); false with errno on failure.
bool CopyOver(int from, int to) {
  std::vector<char> buffer(std::size_t{1} << 20);
  for (off_t at = 0;;) {
    const ssize_t n = pread(from, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = pwrite(to, buffer.data() + done, std::size_t(n - done), at + done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        return false;
      }
      done += w;
    }
    at += n;
  }
}

off_t SizeOf(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? st.st_size : -1;
}

// Rewrites `target` with the staged bytes without ever truncating it first: its old bytes are
// kept aside, the space is claimed before a byte changes, the new bytes are written over the
// old ones and the file is cut to their length only then. When any step fails the old bytes
// are put back.
void RewriteInPlace(int target, int staged, const std::string& name) {
  UniqueFd old(CreateStaging());
  if (old.get() < 0 || !CopyOver(target, old.get()))
    Fail(errno, "cannot keep the former bytes of " + name);
  const off_t size = SizeOf(staged), oldSize = SizeOf(old.get());
  if (size < 0 || oldSize < 0) Fail(errno, "cannot read the staged bytes of " + name);
  // A full disk is found here, before the file changes; a file system without it goes on.
  if (size > oldSize && fallocate(target, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS)
    Fail(errno, "cannot write " + name);
  const bool written = CopyOver(staged, target) && ftruncate(target, size) == 0;
  const int err = errno;
  if (written && fsync(target) == 0) return;
  const int failure = written ? errno : err;
  if (!CopyOver(old.get(), target) || ftruncate(target, oldSize) != 0 || fsync(target) != 0)
    Fail(failure, "cannot write " + name + ", nor put its former bytes back");
  Fail(failure, written ? "cannot flush " + name : "cannot write " + name);
}

}  // namespace

bool IsTempFileName(std::string_view name) {
  const std::size_t tail = kTempSuffix.size() + kTempRandomLength;
  if (name.size() <= tail || name.substr(name.size() - tail, kTempSuffix.size()) != kTempSuffix)
    return false;
  for (const char c : name.substr(name.size() - kTempRandomLength))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

AtomicFileWriter::AtomicFileWriter(const HostPath& hostPath, mode_t newFileMode)
    : target_(FollowLinks(hostPath.str())) {
  struct stat st;
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) Fail(errno, "cannot reach " + target_);
  if (exists) {
    if (S_ISDIR(st.st_mode)) Fail(EISDIR, target_ + " is a folder");
    // A device or pipe is no file to replace; no write permission is the read-only mark
    // (root passes access(), so the mode bits are asked as well).
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || access(target_.c_str(), W_OK) != 0)
      Fail(EACCES, target_ + " is read-only");
  }

  const int fd = CreateBeside(target_, exists ? 0600 : newFileMode, temp_);
  if (fd < 0) {
    const int err = errno;
    if (!exists || (err != EACCES && err != EPERM))
      Fail(err, "cannot create a file beside " + target_);
    // Read as well: the former bytes are put back when the rewrite fails.
    inPlace_ = UniqueFd(open(target_.c_str(), O_RDWR | O_CLOEXEC));
    if (!InPlace()) Fail(errno, "cannot open " + target_);
    fd_ = UniqueFd(CreateStaging());
    if (!Open()) Fail(errno, "cannot stage the bytes of " + target_);
    return;
  }
  fd_ = UniqueFd(fd);
  if (exists) {
    // The replacement keeps the file's permissions and, where allowed, its owners.
    if (fchmod(fd, st.st_mode & 07777) != 0) {
      // The destructor does not run for a writer that was never made: clean up here.
      const int err = errno;
      fd_ = UniqueFd();
      unlink(temp_.c_str());
      temp_.clear();
      Fail(err, "cannot set the mode of " + target_);
    }
    if (st.st_uid != geteuid() || st.st_gid != getegid()) (void)!fchown(fd, st.st_uid, st.st_gid);
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  fd_ = UniqueFd();
  if (!temp_.empty()) unlink(temp_.c_str());
}

void AtomicFileWriter::Write(const char* data, std::size_t count) {
  if (!Open()) Fail(EBADF, target_ + " is closed");
  WriteAll(fd_.get(), data, count, InPlace() ? "the staged bytes of " + target_ : temp_);
}

void AtomicFileWriter::Commit() {
  if (!Open()) Fail(EBADF, target_ + " is closed");
  UniqueFd fd(fd_.release());
  if (InPlace()) {
    UniqueFd target(inPlace_.release());
    RewriteInPlace(target.get(), fd.get(), target_);
    if (close(target.release()) != 0) Fail(errno, "cannot close " + target_);
    return;
  }
  if (fsync(fd.get()) != 0) Fail(errno, "cannot flush " + temp_);
  if (close(fd.release()) != 0) Fail(errno, "cannot close " + temp_);
  if (rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno, "cannot replace " + target_);
  temp_.clear();
  // The rename itself reaches the disk with the folder.
  SyncFolder(Folder(target_));
}

void ReplaceFileAtomically(const HostPath& hostPath, std::string_view bytes) {
  // The platform's own files (store, autostart entry) are private when new.
  AtomicFileWriter file(hostPath, 0600);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

}  // namespace kv
