/*
 * Turns environment variables into per-user base folders, reading them afresh on each call, so a
 * changed HOME also moves the fallbacks built on it.
 */
#include "platform/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace kv {
namespace {

HostPath XdgFolder(const char* variable, const char* underHome) {
  // The XDG specification has relative paths ignored, so XDG_CACHE_HOME=cache still yields .cache
  // under the home; an empty value fails the same test.
  if (const char* v = std::getenv(variable); v && v[0] == '/') return HostPath(v);
  return HomeFolder() / underHome;
}

}  // namespace

HostPath HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return HostPath(home);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return HostPath(pw->pw_dir);
  return HostPath("/");
}

HostPath XdgConfigHome() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
HostPath XdgCacheHome() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }
HostPath XdgStateHome() { return XdgFolder("XDG_STATE_HOME", ".local/state"); }
HostPath XdgDataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

HostPath XdgRuntimeDir() {
  if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && v[0] == '/') return HostPath(v);
  return {};
}

}  // namespace kv
