#include "core/server_menus.h"

#include <initializer_list>
#include <iterator>
#include <utility>

namespace kv {

namespace {

struct FixedItem {
  const char* caption;  // UTF-8
  int imageIndex;
  MenuCommand command;
};

// Each item goes in above those created before it, so the menu reads bottom-up in the
// order of creation; the server items come last and end up on top, the last entry first.
std::vector<MenuItemSpec> BuildMenu(std::initializer_list<FixedItem> fixed,
                                    const TServerList& servers, MenuCommand serverCommand) {
  // Written top-down: the servers from the last, then the fixed items from the last made.
  std::vector<MenuItemSpec> items;
  items.reserve(fixed.size() + servers.size());
  for (std::size_t i = servers.size(); i-- > 0;)
    items.push_back({servers[i].Name, -1, serverCommand, static_cast<int>(i)});
  for (auto f = std::rbegin(fixed); f != std::rend(fixed); ++f)
    items.push_back({A(f->caption), f->imageIndex, f->command, 0});
  return items;
}

}  // namespace

std::vector<MenuItemSpec> BuildTrayMenu(const TServerList& servers) {
  return BuildMenu(
      {
          {"Konec", 6, MenuCommand::Quit},
          {"Zobrazit", 5, MenuCommand::RestoreWindow},
          // Deliberate: "Shovat" for "Schovat", pinned by
          // ServerMenus.ServerItemsFromLastToFirstAboveTheFixedItems
          {"Shovat", 9, MenuCommand::HideWindow},
          {"Nastavení", 3, MenuCommand::OpenSettings},
          {"O Programu", 4, MenuCommand::OpenAbout},
          {"-", -1, MenuCommand::None},
          {"Připojit na KvR", 2, MenuCommand::ConnectKelvarra},
      },
      servers, MenuCommand::ConnectTrayServer);
}

std::vector<MenuItemSpec> BuildServersMenu(const TServerList& servers) {
  return BuildMenu(
      {
          {"Připojit na KvR!", 2, MenuCommand::ConnectKelvarra},
          {"-", -1, MenuCommand::None},
      },
      servers, MenuCommand::ConnectMenuServer);
}

}  // namespace kv
