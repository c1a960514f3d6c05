#pragma once
#include "platform/text.h"

namespace kv {

// The user's private temporary folder as a Windows path ending in a backslash:
// $XDG_CACHE_HOME/kelvarra-client/Temp/ (mode 0700, created when missing).
// Empty when it cannot be had.
AnsiString GetTempPathA();

}  // namespace kv
