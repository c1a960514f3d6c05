#include "platform/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace kv {
namespace {

std::string XdgFolder(const char* variable, const char* underHome) {
  if (const char* v = std::getenv(variable); v && v[0] == '/') return v;
  return HomeFolder() + "/" + underHome;
}

}  // namespace

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string XdgConfigHome() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string XdgCacheHome() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }
std::string XdgStateHome() { return XdgFolder("XDG_STATE_HOME", ".local/state"); }

std::string XdgRuntimeDir() {
  if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && v[0] == '/') return v;
  return {};
}

}  // namespace kv
