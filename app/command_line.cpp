/*
 * Scans the arguments in order and answers the first --version or --help it meets, so --help
 * --version prints the help alone. Other arguments are skipped without a message and leave the
 * result false.
 */
#include "app/command_line.h"

#include <cstdio>
#include <string_view>

#include "core/constants.h"
#include "platform/log.h"

namespace kv {

bool AnswerInfoOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      std::printf("kelvarra-client %s\n", ClientVersion);
      return true;
    }
    if (arg == "--help") {
      std::printf(
          "Použití: kelvarra-client [--help | --version] — spouštěč hry na serveru Kelvarra; "
          "Wine prefix určuje WINEPREFIX, záznam o chybách je v %s\n",
          log::FilePath().c_str());
      return true;
    }
  }
  return false;
}

}  // namespace kv
