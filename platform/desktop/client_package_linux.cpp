#include "platform/desktop/client_package.h"

namespace kv {

// The Windows client's /client/aktualizace.exe would never update this program: the Linux
// build has files of its own, and the shell's open of a .deb is the desktop's installer.
const ClientPackage& OwnClientPackage() {
  static constexpr ClientPackage kDebian{"/client/linux/aktualizace.txt",
                                         "/client/linux/aktualizace.deb", "aktualizace.deb"};
  return kDebian;
}

}  // namespace kv
