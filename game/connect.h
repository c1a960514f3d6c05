#pragma once
// The connect commands: write the realmlist, start the game.
#include "core/state.h"
#include "core/window_port.h"

namespace kv {

// "Připojit na KvR!": Kelvarra's realmlist into GameFolder, start wow.exe there, and close the
// launcher when CloseAfterLaunch is set. A game Wine cannot start raises WineStartError
// (platform/desktop/shell.h) after the realmlist is written; the launcher then stays open.
void ConnectToKelvarra(const LauncherState& state, MainWindowPort& window);
// Both refuse to run without a game folder and say so in a message box, this one.
AnsiString NoGameFolderText();
// "Nastavit realm na KvR": rewrite only when realmlist.wtf exists; reports on the status line.
void SetRealmlistToKelvarra(const LauncherState& state, MainWindowPort& window);
// A server of the list (both menus): its realmlist beside its File, then start File (a game
// Wine cannot start raises WineStartError).
void ConnectServer(const TServerEntry& entry);

}  // namespace kv
