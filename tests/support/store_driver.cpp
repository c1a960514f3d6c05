// A launcher stand-in for the store's process tests: runs one of the real store routines on
// the store of its environment (XDG_CONFIG_HOME) and reports on standard output.
//   settings <tag> <count>  the Settings save: dialog values and a list of <count> servers
//   close <tag> <count>     the close: the list, the program path and the placement
//   shift <tag> <count>     the close after deleting the first of <count> servers
//   race <id> <rounds>      rounds of a save with a value of its own, a list and the start-up
//                           value (id 0 writes it, id 1 deletes it)
//   realmlist <folder> <host>  both realmlist files of the game folder (a host path)
//   copy <file> <blocks>    a template copy of <blocks> blocks of 4097 bytes into <file>
// Lines: "start" before the routine, then "ok" or "error: <message>", then "alive" once the
// program has gone on after it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/constants.h"
#include "core/settings_store.h"
#include "game/realmlist.h"
#include "platform/files/files.h"
#include "platform/store/registry.h"
#include "platform/store/registry_batch.h"
#include "tests/support/store_driver.h"

namespace {

void Line(const std::string& text) {
  const std::string line = text + "\n";
  if (write(STDOUT_FILENO, line.data(), line.size()) < 0) std::_Exit(5);
}

void Race(int id, int rounds) {
  using namespace kv;
  for (int r = 0; r < rounds; ++r) {
    RegistryBatch batch;
    TRegistry reg;
    if (reg.OpenKey(SettingsKey("race"), true))
      reg.WriteInteger("p" + std::to_string(id) + "_" + std::to_string(r), r);
    SaveServerList(test::DriverList(3, "p" + std::to_string(id) + "r" + std::to_string(r)));
    StoreStartAtLogin(batch, id == 0, "C:\\race\\kelvarra-client");
    batch.Commit();
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kv;
  if (argc != 4) return 64;
  const std::string command = argv[1], tag = argv[2];
  const int number = std::atoi(argv[3]);
  Line("start");
  try {
    if (command == "settings") {
      SaveDialogAndServerList(test::DriverDialog(tag), true, test::kDriverProgram,
                              test::DriverList(number, tag));
    } else if (command == "close") {
      StoreOnCloseWithServerList(test::DriverList(number, tag), test::DriverPlacement(tag),
                                 test::kDriverProgram);
    } else if (command == "shift") {
      TServerList list = test::DriverList(number, tag);
      list.erase(list.begin());
      StoreOnCloseWithServerList(list, test::DriverPlacement("new"), test::kDriverProgram);
    } else if (command == "realmlist") {
      WriteRealmlistFiles(WinPath(tag), argv[3]);
    } else if (command == "copy") {
      OutFile out{WinPath(tag)};
      const std::string block(4097, 'c');
      for (int i = 0; i < number; ++i) out.Write(block.data(), block.size());
      out.Commit();
    } else if (command == "race") {
      Race(std::atoi(argv[2]), number);
    } else {
      return 64;
    }
    Line("ok");
  } catch (const std::exception& e) {
    Line(std::string("error: ") + e.what());
  }
  Line("alive");
  return 0;
}
