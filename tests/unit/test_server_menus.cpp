/*
 * Checks the tray menu and the servers menu built from a server list by flattening each item into
 * a line of text and comparing whole menus, so order, images, commands and tags are all covered.
 * Server items come first, from the last entry to the first, followed by a fixed tail. Each server
 * item's tag is its index in the list, which ties a menu choice back to its entry even when names
 * repeat.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/server_menus.h"

namespace kv {
namespace {

// One item as "caption|image|command|tag" (captions in UTF-8) for readable comparisons.
std::vector<std::string> Describe(const std::vector<MenuItemSpec>& items) {
  std::vector<std::string> out;
  for (const MenuItemSpec& item : items)
    out.push_back(ToUtf8(item.Caption).str() + "|" + std::to_string(item.ImageIndex) + "|" +
                  std::to_string(static_cast<int>(item.Command)) + "|" + std::to_string(item.Tag));
  return out;
}

// Must produce the same layout as Describe, or every comparison fails. The fixed items rely on the
// default tag of 0.
std::string Item(const char* caption, int image, MenuCommand command, int tag = 0) {
  return std::string(caption) + "|" + std::to_string(image) + "|" +
         std::to_string(static_cast<int>(command)) + "|" + std::to_string(tag);
}

std::vector<std::string> TrayTail() {
  return {Item("Připojit na KvR", 2, MenuCommand::ConnectKelvarra),
          Item("-", -1, MenuCommand::None),
          Item("O Programu", 4, MenuCommand::OpenAbout),
          Item("Nastavení", 3, MenuCommand::OpenSettings),
          Item("Shovat", 9, MenuCommand::HideWindow),
          Item("Zobrazit", 5, MenuCommand::RestoreWindow),
          Item("Konec", 6, MenuCommand::Quit)};
}

std::vector<std::string> ServersTail() {
  return {Item("-", -1, MenuCommand::None),
          Item("Připojit na KvR!", 2, MenuCommand::ConnectKelvarra)};
}

// Host and program are the same for every entry, since the expected items depend on the name and
// index alone.
TServerEntry Entry(const char* name) { return {A(name), "host", "C:\\wow.exe"}; }

struct Case {
  const char* what;
  TServerList servers;
  std::vector<std::string> tray;     // the server items above the fixed ones
  std::vector<std::string> servery;  // likewise
};

TEST(ServerMenus, ServerItemsFromLastToFirstAboveTheFixedItems) {
  // The two menus use different commands for their server items, so the expected lists differ in
  // that field even where captions and tags agree.
  const auto T = MenuCommand::ConnectTrayServer;
  const auto S = MenuCommand::ConnectMenuServer;
  const std::vector<Case> cases = {
      {"empty list", {}, {}, {}},
      {"A B C",
       {Entry("A"), Entry("B"), Entry("C")},
       {Item("C", -1, T, 2), Item("B", -1, T, 1), Item("A", -1, T, 0)},
       {Item("C", -1, S, 2), Item("B", -1, S, 1), Item("A", -1, S, 0)}},
      {"same name twice, each its own index",
       {Entry("Ráj"), Entry("Ráj")},
       {Item("Ráj", -1, T, 1), Item("Ráj", -1, T, 0)},
       {Item("Ráj", -1, S, 1), Item("Ráj", -1, S, 0)}},
      {"names taken as they are",
       {Entry(""), Entry("-"), Entry("&&Tom")},
       {Item("&&Tom", -1, T, 2), Item("-", -1, T, 1), Item("", -1, T, 0)},
       {Item("&&Tom", -1, S, 2), Item("-", -1, S, 1), Item("", -1, S, 0)}},
  };
  // The table holds only the server items; the fixed tails are appended to copies here, so the
  // empty list checks the tails alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> tray = c.tray, servery = c.servery;
    for (const std::string& s : TrayTail()) tray.push_back(s);
    for (const std::string& s : ServersTail()) servery.push_back(s);
    EXPECT_EQ(Describe(BuildTrayMenu(c.servers)), tray);
    EXPECT_EQ(Describe(BuildServersMenu(c.servers)), servery);
  }
}

TEST(ServerMenus, RebuildingGivesTheSameMenus) {
  const TServerList servers = {Entry("A"), Entry("B")};
  EXPECT_EQ(Describe(BuildTrayMenu(servers)), Describe(BuildTrayMenu(servers)));
  EXPECT_EQ(Describe(BuildServersMenu(servers)), Describe(BuildServersMenu(servers)));
}

TEST(ServerMenus, EveryServerTagNamesItsEntry) {
  TServerList servers;
  // The names n0 to n49 are all different, so a matching caption proves that the tag points to the
  // right entry.
  for (int i = 0; i < 50; ++i) servers.push_back({"n" + std::to_string(i), "", ""});
  for (const auto& menu : {BuildTrayMenu(servers), BuildServersMenu(servers)}) {
    int seen = 0;
    for (const MenuItemSpec& item : menu) {
      // Fixed items are skipped because their tag of 0 would otherwise be taken for the first
      // server.
      if (item.Command != MenuCommand::ConnectTrayServer &&
          item.Command != MenuCommand::ConnectMenuServer)
        continue;
      // The range is asserted before the tag is used as an index, so a bad tag ends the test
      // instead of reading outside the list.
      ASSERT_GE(item.Tag, 0);
      ASSERT_LT(item.Tag, 50);
      EXPECT_EQ(item.Caption, servers[item.Tag].Name);
      ++seen;
    }
    EXPECT_EQ(seen, 50);
  }
}

}  // namespace
}  // namespace kv
