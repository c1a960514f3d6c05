#pragma once
// The Wine the launcher uses: its prefix and its Wine program. Each is taken from the
// environment (WINEPREFIX, WINE) when set there, else from the setup the Settings dialog
// stored, else Wine's own default (~/.wine, "wine" on PATH).
#include "platform/path_types.h"

namespace kv {

// Host paths; an empty one stands for the default.
struct WineSetup {
  HostPath prefix;
  HostPath program;
};

// The stored setup, in use from now on (the environment still wins).
void UseStoredWineSetup(const WineSetup& stored);

// $WINEPREFIX, else the stored prefix, else ~/.wine; without a trailing slash.
HostPath WinePrefix();

// $WINE, else the stored program, else "wine" (a bare name is looked up on PATH).
HostPath WineProgram();

// Whether a folder is a Wine prefix: it holds system.reg and drive_c/.
bool IsWinePrefix(const HostPath& folder);

// The prefix a host file lies in: the nearest folder above it that is a Wine prefix (symbolic
// links resolved); empty when there is none.
HostPath PrefixHolding(const HostPath& file);

}  // namespace kv
