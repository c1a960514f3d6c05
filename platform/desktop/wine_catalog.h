#pragma once
// The Wine prefixes and Wine builds that other game launchers keep (Lutris, Bottles,
// Heroic), found where they put them, so that a player can pick one. Their folders are only
// read, never changed.
#include <vector>

#include "platform/path_types.h"

namespace kv {

struct WineCatalog {
  std::vector<HostPath> prefixes;  // folders holding system.reg and drive_c/
  std::vector<HostPath> programs;  // their builds' bin/wine
};

// Sorted, each once.
WineCatalog FindOtherLaunchersWine();

}  // namespace kv
