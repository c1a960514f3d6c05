#include "core/server_menus.h"

#include <initializer_list>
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
  std::vector<MenuItemSpec> items;
  items.reserve(fixed.size() + servers.size());
  auto insertOnTop = [&items](MenuItemSpec item) { items.insert(items.begin(), std::move(item)); };
  for (const FixedItem& f : fixed) insertOnTop({A(f.caption), f.imageIndex, f.command, 0});
  for (std::size_t i = 0; i < servers.size(); ++i)
    insertOnTop({servers[i].Name, -1, serverCommand, static_cast<int>(i)});
  return items;
}

}  // namespace

std::vector<MenuItemSpec> BuildTrayMenu(const TServerList& servers) {
  return BuildMenu(
      {
          {"Konec", 6, MenuCommand::Quit},
          {"Zobrazit", 5, MenuCommand::RestoreWindow},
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
