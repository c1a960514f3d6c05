/*
 * Makes missing folders and swaps a file's whole content in one step. The new bytes go to a
 * temporary file in the same folder, are flushed to disk, and only then take the target's name by
 * rename, so a reader finds the old content or the new, not a mix. Failures up to and including
 * the rename throw std::system_error.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kv {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) close(fd_);
}

void CreateFolders(const std::string& hostPath) {
  struct stat st;
  if (hostPath.empty() || stat(hostPath.c_str(), &st) == 0) return;
  const std::string parent = Folder(hostPath);
  if (parent != hostPath && parent != "." && parent != "/") CreateFolders(parent);
  // EEXIST is accepted because the folder may have appeared since the stat, or through the
  // recursion: "a/b/" has the parent "a/b", which is made first.
  if (mkdir(hostPath.c_str(), 0700) != 0 && errno != EEXIST) Fail("cannot create " + hostPath);
}

void ReplaceFileAtomically(const std::string& hostPath, std::string_view bytes) {
  std::string temp = hostPath + std::string(kTempSuffix) + "XXXXXX";
  UniqueFd fd(mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) Fail("cannot create a file beside " + hostPath);
  struct Remove {
    const std::string* path;
    ~Remove() {
      if (path) unlink(path->c_str());
    }
  } remove{&temp};

  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("cannot write " + temp);
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd.get()) != 0) Fail("cannot flush " + temp);
  if (close(fd.release()) != 0) Fail("cannot close " + temp);
  if (rename(temp.c_str(), hostPath.c_str()) != 0) Fail("cannot replace " + hostPath);
  // After the rename the temporary name is gone, so the guard must not unlink it.
  remove.path = nullptr;

  // The rename itself reaches the disk with the folder.
  UniqueFd folder(open(Folder(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) fsync(folder.get());
}

}  // namespace kv
