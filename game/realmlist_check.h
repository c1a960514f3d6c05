#pragma once
// "Ověřit Realmlist": is the game pointed at Kelvarra; on request copy the template over both
// realmlist files.
#include "core/state.h"
#include "core/window_port.h"
#include "platform/path_types.h"
#include "platform/text.h"

namespace kv {

inline constexpr const char* RealmlistTemplate = "realmlist\\realmlist-Kelvarra.wtf";

// Tells which realm the game points at; offers to restore the Kelvarra template.
void CheckRealmlist(const LauncherState& state, MainWindowPort& window);

// Block copy (4097-byte blocks) driving the progress bar and processing messages after each
// block. IoError on failure.
void CopyFileWithProgress(const WinPath& source, const WinPath& destination,
                          MainWindowPort& window);

// True while a template copy runs; commands that write the realmlist files refuse meanwhile.
bool RealmlistCopyRunning();
// What a refused command tells the user (cp1250).
AnsiString RealmlistBusyText();

}  // namespace kv
