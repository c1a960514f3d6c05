/*
 * Both scans skip the program name and stop at the first match, so "--version --help" prints only
 * the version. They print and report through their result; main picks the exit code, 0 for an
 * answered question and 2 for a refused option.
 */
#include "app/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "core/constants.h"
#include "platform/log.h"

namespace kv {
namespace {

std::string UsageLine() {
  return "Použití: kelvarra-client [--help | --version] — spouštěč hry na serveru Kelvarra; "
         "Wine prefix a program se nastavují na kartě Wine v Nastavení (F2), WINEPREFIX a WINE "
         "mají přednost; záznam o chybách je v " +
         log::FilePath().str();
}

}  // namespace

bool AnswerInfoOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      std::printf("kelvarra-client %s\n", ClientVersion);
      return true;
    }
    if (arg == "--help") {
      std::printf("%s\n", UsageLine().c_str());
      return true;
    }
  }
  return false;
}

bool RefuseUnknownOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The web engine takes what follows this marker for Chromium.
    if (arg == "--webEngineArgs") return false;
    // A lone "-", an empty argument and plain words pass; the size test first keeps arg[0] within
    // the text.
    if (arg.size() < 2 || arg[0] != '-') continue;
    std::fprintf(stderr, "kelvarra-client: unknown option %s — %s\n", argv[i], UsageLine().c_str());
    return true;
  }
  return false;
}

}  // namespace kv
