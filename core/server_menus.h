#pragma once
// The two connect menus built from Servers, as lists of items from top to bottom.
#include <vector>

#include "core/state.h"
#include "platform/text.h"

namespace kv {

enum class MenuCommand {
  None,  // separator
  Quit,
  RestoreWindow,
  HideWindow,
  OpenSettings,
  OpenAbout,
  ConnectKelvarra,
  ConnectTrayServer,
  ConnectMenuServer,
};

struct MenuItemSpec {
  AnsiString Caption;  // "-" is a separator; "&" marks the access key
  int ImageIndex = -1;
  MenuCommand Command = MenuCommand::None;
  int Tag = 0;
};

// PopupMenu2: the servers from last to first, "Připojit na KvR", "-", "O Programu",
// "Nastavení", "Shovat", "Zobrazit", "Konec".
std::vector<MenuItemSpec> BuildTrayMenu(const TServerList& servers);
// Servery1: the servers from last to first, "-", "Připojit na KvR!".
std::vector<MenuItemSpec> BuildServersMenu(const TServerList& servers);

}  // namespace kv
