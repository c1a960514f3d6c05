#include "platform/temp_folder.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/user_dirs.h"

namespace kv {

WinPath GetTempPathA() {
  const HostPath temp = XdgCacheHome() / "kelvarra-client/Temp";
  if (!CreatePrivateFolder(temp)) return {};

  // With no drive mapping it (a prefix without z:), the host path itself: the callers
  // append bare names, and host paths pass through the path mapping.
  const WinPath windows = ToWinPath(temp);
  if (windows.empty()) return WinPath(FromUtf8(Utf8String(temp.str())) + "/");
  if (windows.text().back() != '\\') return windows + "\\";
  return windows;
}

}  // namespace kv
