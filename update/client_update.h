#pragma once
#include "core/state.h"
#include "core/window_port.h"

namespace kv {

// "Aktualizace": the manual client check.
void CheckClientUpdateOnRequest(LauncherState& state, MainWindowPort& window);
// The automatic check of every activation; ends with the pack check.
void CheckClientUpdate(LauncherState& state, MainWindowPort& window);

}  // namespace kv
