#include "platform/files/temp_folder.h"

#include <dirent.h>
#include <unistd.h>

#include <memory>

#include "platform/files/atomic_file.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/user_dirs.h"

namespace kv {
namespace {

HostPath TempFolderOnHost() { return XdgCacheHome() / "kelvarra-client/Temp"; }

}  // namespace

WinPath GetTempFolder() {
  const HostPath temp = TempFolderOnHost();
  if (!CreatePrivateFolder(temp)) {
    log::Error("temp", "no private temp folder: " + Utf8String(temp.str()) +
                           " cannot be created, or is no folder of this user alone");
    return {};
  }

  // With no drive mapping it (a prefix without z:), the host path itself: the callers
  // append bare names, and host paths pass through the path mapping.
  const WinPath windows = ToWinPath(temp);
  if (windows.empty()) return WinPath(FromUtf8(Utf8String(temp.str())) + "/");
  if (windows.text().back() != '\\') return windows + "\\";
  return windows;
}

void RemovePartialDownloads() {
  const HostPath folder = TempFolderOnHost();
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return;
  while (const dirent* entry = readdir(dir.get())) {
    if (!IsTempFileName(entry->d_name)) continue;
    const HostPath partial = folder / entry->d_name;
    if (unlink(partial.c_str()) == 0)
      log::Info("download", "removed the partial file " + Utf8String(partial.str()));
  }
}

}  // namespace kv
