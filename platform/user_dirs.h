#pragma once
// The per-user base folders, found the XDG way: $XDG_<X>_HOME when it is an absolute path,
// otherwise the usual folder under the home. Host paths, without a trailing slash.
#include "platform/path_types.h"

namespace kv {

HostPath HomeFolder();     // $HOME, else the account's home, else "/"
HostPath XdgConfigHome();  // settings: ~/.config
HostPath XdgCacheHome();   // cached downloads: ~/.cache
HostPath XdgStateHome();   // logs: ~/.local/state
HostPath XdgDataHome();    // other programs' data: ~/.local/share
HostPath XdgRuntimeDir();  // $XDG_RUNTIME_DIR when absolute, else empty

}  // namespace kv
