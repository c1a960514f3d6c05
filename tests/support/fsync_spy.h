#pragma once
// Records which files and folders the code under test flushes, and can make the flush
// fail. It replaces fsync for the whole test program (the launcher's libraries are linked
// in statically), so include it in exactly one source file of a test program.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <vector>

namespace kv::test {

struct SyncedFile {
  dev_t dev;
  ino_t ino;
  bool folder;
  bool operator==(const SyncedFile&) const = default;
};

class FsyncSpy {
 public:
  static FsyncSpy& Get() {
    static FsyncSpy spy;
    return spy;
  }
  std::vector<SyncedFile> Synced() {
    std::lock_guard lock(mutex_);
    return synced_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    synced_.clear();
  }
  // errno for every following fsync; 0 lets them through.
  void FailWith(int err) {
    std::lock_guard lock(mutex_);
    failWith_ = err;
  }
  // Whether `path` (a file or a folder) was flushed as it is now.
  bool WasSynced(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return false;
    const SyncedFile wanted{st.st_dev, st.st_ino, S_ISDIR(st.st_mode)};
    for (const SyncedFile& s : Synced())
      if (s == wanted) return true;
    return false;
  }

  int Record(int fd) {
    struct stat st;
    std::lock_guard lock(mutex_);
    if (fstat(fd, &st) == 0) synced_.push_back({st.st_dev, st.st_ino, S_ISDIR(st.st_mode)});
    return failWith_;
  }

 private:
  std::mutex mutex_;
  std::vector<SyncedFile> synced_;
  int failWith_ = 0;
};

}  // namespace kv::test

extern "C" int fsync(int fd) {
  using Real = int (*)(int);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
  if (const int err = kv::test::FsyncSpy::Get().Record(fd); err != 0) {
    errno = err;
    return -1;
  }
  return real(fd);
}
