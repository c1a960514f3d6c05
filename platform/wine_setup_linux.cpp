/*
 * Settles which Wine prefix and program are in use, and recognises prefixes on disk. Both lookups
 * try the environment, then the stored setup under its mutex, then a default. The search for a
 * file's prefix reads only the file system and takes no lock.
 */
#include "platform/wine_setup.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/user_dirs.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

// Set on the GUI thread by a load or a save; a download's worker maps paths meanwhile.
std::mutex setupMutex;
WineSetup storedSetup;

HostPath FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? HostPath(value) : HostPath();
}

// A lone "/" is kept, while "/srv/wine//" becomes "/srv/wine".
HostPath WithoutTrailingSlash(HostPath path) {
  std::string p = path.str();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return HostPath(p);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void UseStoredWineSetup(const WineSetup& stored) {
  const std::lock_guard lock(setupMutex);
  storedSetup = stored;
}

HostPath WinePrefix() {
  if (HostPath prefix = FromEnvironment("WINEPREFIX"); !prefix.empty())
    return WithoutTrailingSlash(prefix);
  {
    const std::lock_guard lock(setupMutex);
    // The path returned is built before the lock goes, so a concurrent store cannot change it
    // midway.
    if (!storedSetup.prefix.empty()) return WithoutTrailingSlash(storedSetup.prefix);
  }
  return HomeFolder() / ".wine";
}

HostPath WineProgram() {
  if (HostPath program = FromEnvironment("WINE"); !program.empty()) return program;
  {
    const std::lock_guard lock(setupMutex);
    if (!storedSetup.program.empty()) return storedSetup.program;
  }
  return HostPath("wine");
}

bool IsWinePrefix(const HostPath& folder) {
  return IsFile(folder.str() + "/system.reg") && IsDirectory(folder.str() + "/drive_c");
}

HostPath PrefixHolding(const HostPath& file) {
  std::error_code ec;
  // A file that does not exist yet is accepted: links are resolved in the part that exists.
  fs::path path = fs::weakly_canonical(fs::absolute(fs::path(file.str()), ec), ec);
  if (ec) return {};
  for (fs::path folder = path.parent_path();; folder = folder.parent_path()) {
    if (IsWinePrefix(HostPath(folder.string()))) return HostPath(folder.string());
    // The root is its own parent, so without this stop the loop would never end.
    if (folder == folder.root_path() || folder.empty()) return {};
  }
}

}  // namespace kv
