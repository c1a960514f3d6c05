#pragma once
#include "core/state.h"
#include "core/window_port.h"

namespace kv {

// "Zkonrolovat Patch": the add-on pack check.
void ZkoprovatFriendsListFriendsListlua1Click(LauncherState& state, MainWindowPort& window);
void OfferPackUpdate(LauncherState& state, MainWindowPort& window);

}  // namespace kv
