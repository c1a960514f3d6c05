#pragma once
// What the store driver saves, for the tests that check its results.
#include <string>

#include "core/settings_store.h"
#include "core/state.h"

namespace kv::test {

inline const AnsiString kDriverProgram = "C:\\Hry\\Kelvarra\\kelvarra-client";

// <count> servers named after <tag>.
inline TServerList DriverList(int count, const std::string& tag) {
  TServerList list;
  list.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string n = tag + "-" + std::to_string(i);
    list.push_back({"server " + n, n + ".example.net", "C:\\Hry\\" + n + "\\wow.exe"});
  }
  return list;
}

// The tag "old" leaves the start-up value and the skin off; any other switches them on.
inline SettingsDialogValues DriverDialog(const std::string& tag) {
  SettingsDialogValues v;
  const bool on = tag != "old";
  v.GameFolder = "C:\\Hry\\" + tag + "\\";
  v.SkinFile = "C:\\skiny\\" + tag + ".skn";
  v.StartWithWindows = on;
  v.ShowSkins = on;
  v.CloseAfterLaunch = on;
  v.ShowNewsAtStart = !on;
  v.ShowOnlineAtStart = on;
  return v;
}

inline WindowPlacement DriverPlacement(const std::string& tag) {
  int base = 0;
  for (char c : tag) base += static_cast<unsigned char>(c);
  return {base + 1, base + 2, base + 300, base + 400, base % 2 == 0};
}

}  // namespace kv::test
