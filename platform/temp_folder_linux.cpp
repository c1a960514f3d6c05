#include "platform/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/user_dirs.h"

namespace kv {

WinPath GetTempPathA() {
  const HostPath temp = XdgCacheHome() / "kelvarra-client/Temp";
  try {
    CreateFolders(temp);
  } catch (const std::exception&) {
    return {};
  }

  // Private: a real folder of ours that nobody else can enter, or nothing.
  struct stat st;
  if (lstat(temp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
  if ((st.st_mode & 07777) != 0700 && chmod(temp.c_str(), 0700) != 0) return {};

  // With no drive mapping it (a prefix without z:), the host path itself: the callers
  // append bare names, and host paths pass through the path mapping.
  const WinPath windows = ToWinPath(temp);
  if (windows.empty()) return WinPath(FromUtf8(Utf8String(temp.str())) + "/");
  if (windows.text().back() != '\\') return windows + "\\";
  return windows;
}

}  // namespace kv
