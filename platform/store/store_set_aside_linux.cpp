// A damaged per-user store file is kept byte for byte under a new name beside it, the user is
// told once, and the store starts empty; nothing is deleted.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/local_time.h"
#include "platform/log.h"
#include "platform/store/store_file.h"
#include "platform/store/store_lock.h"
#include "platform/store/store_set_aside.h"

namespace kv {
namespace {

std::mutex& NoticeMutex() {
  static std::mutex m;
  return m;
}
AnsiString& PendingNotice() {
  static AnsiString notice;
  return notice;
}
void Notify(const AnsiString& text) {
  std::lock_guard<std::mutex> lock(NoticeMutex());
  PendingNotice() = text;
}

}  // namespace

AnsiString TakeStoreNotice() {
  std::lock_guard<std::mutex> lock(NoticeMutex());
  return std::exchange(PendingNotice(), AnsiString());
}

namespace store {

// Under the lock, so that no writer replaces the file meanwhile.
std::shared_ptr<const Snapshot> StoreFile::SetAside(const FileStamp& stamp, const std::string& what,
                                                    bool locked) const {
  std::optional<StoreLock> lock;
  std::string failure;
  std::string aside;
  try {
    if (!locked) lock.emplace(path_);
    struct stat st;
    if (stat(path_.c_str(), &st) != 0 || !(FileStamp::Of(st) == stamp))
      return Load(/*useCache=*/false, /*locked=*/true);  // replaced meanwhile: read that
    for (int n = 0; aside.empty(); ++n) {
      std::string name =
          path_ + ".damaged-" + LocalTimeText("%Y%m%d-%H%M%S") + (n ? "-" + std::to_string(n) : "");
      if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
        aside = name;
      else if (errno != EEXIST || n > 100)
        throw WriteFailed("cannot rename it: " + std::string(std::strerror(errno)));
    }
  } catch (const WriteFailed& e) {
    failure = e.what();
  }
  if (!aside.empty()) {
    log::Error("store", Utf8String(what + "; kept as " + aside + ", the settings start empty"));
    Notify(A("Soubor s nastavením byl poškozený. Klient ho beze změny uschoval jako\n") +
           FromUtf8(Utf8String(aside)) +
           A("\na pokračuje s výchozím nastavením jako při prvním spuštění."));
    return EmptyStore();
  }
  log::Error("store", Utf8String(what + "; " + failure + "; the settings start empty"));
  RememberDamaged(path_, stamp);
  Notify(A("Soubor s nastavením je poškozený a nepodařilo se ho uschovat:\n") +
         FromUtf8(Utf8String(path_)) +
         A("\nKlient pokračuje s výchozím nastavením, ale změny nastavení neuloží, dokud "
           "soubor neopravíte nebo nepřesunete."));
  if (locked) throw WriteFailed(what + "; " + failure);
  return EmptyStore();
}

}  // namespace store
}  // namespace kv
