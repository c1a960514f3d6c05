#pragma once
// The per-user base folders, found the XDG way: $XDG_<X>_HOME when it is an absolute path,
// otherwise the usual folder under the home. Host paths (UTF-8), without a trailing slash.
#include <string>

namespace kv {

std::string HomeFolder();      // $HOME, else the account's home, else "/"
std::string XdgConfigHome();   // settings: ~/.config
std::string XdgCacheHome();    // cached downloads: ~/.cache
std::string XdgStateHome();    // logs: ~/.local/state
std::string XdgRuntimeDir();   // $XDG_RUNTIME_DIR when absolute, else empty

}  // namespace kv
