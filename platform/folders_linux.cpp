/*
 * Creates a path's missing folders from the topmost down by recursing on the parent; the private
 * variant then checks what stands there with lstat, which sees a link itself, before it sets the
 * mode.
 */
#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace kv {

void CreateFolders(const HostPath& folder) {
  const std::string& hostPath = folder.str();
  struct stat st;
  if (hostPath.empty() || stat(hostPath.c_str(), &st) == 0) return;
  // The parent first, unless the path has none of its own ("name", "/name").
  if (const std::size_t slash = hostPath.rfind('/'); slash != std::string::npos && slash > 0)
    CreateFolders(HostPath(hostPath.substr(0, slash)));
  // EEXIST is no failure: another process may have made the folder since the stat above.
  if (mkdir(hostPath.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::system_error(errno, std::generic_category(), "cannot create " + hostPath);
}

bool CreatePrivateFolder(const HostPath& folder) {
  try {
    CreateFolders(folder);
  } catch (const std::system_error&) {
    return false;
  }
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    return false;
  return (st.st_mode & 07777) == 0700 || chmod(folder.c_str(), 0700) == 0;
}

}  // namespace kv
