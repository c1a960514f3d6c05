#pragma once
#include "core/state.h"
#include "core/window_port.h"

namespace kv {

// "Zkonrolovat Patch": the add-on pack check.
void CheckPackUpdate(LauncherState& state, MainWindowPort& window);
void OfferPackUpdate(LauncherState& state, MainWindowPort& window);

}  // namespace kv
