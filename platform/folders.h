#pragma once
// Folders the launcher makes for itself: its settings, its log, its lock and its private
// temporary and single-instance folders.
#include "platform/path_types.h"

namespace kv {

// Creates the folder and its parents (mode 0700 for new ones); throws std::system_error.
void CreateFolders(const HostPath& folder);
// A folder only this user can enter: created when missing, made 0700; false when it cannot
// be had or is a link, not a folder, or someone else's.
bool CreatePrivateFolder(const HostPath& folder);

}  // namespace kv
