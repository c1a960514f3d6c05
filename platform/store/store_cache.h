#pragma once
// What the store files read before held, by path: a read of an unchanged file then costs one
// stat, a writer under the lock that finds bytes it knows need not parse them again, and a
// damaged file left where it is is reported once.
#include <sys/stat.h>

#include <compare>
#include <memory>
#include <optional>
#include <string>

#include "platform/store/registry_index.h"

namespace kv::store {

// What tells a changed file from the one read before.
struct FileStamp {
  dev_t dev;
  ino_t ino;
  off_t size;
  long mtimeSec, mtimeNsec, ctimeSec, ctimeNsec;
  auto operator<=>(const FileStamp&) const = default;
  static FileStamp Of(const struct stat& st);
};

// The file `path` as read: its stamp, its content and, for the launcher's own file (`own`),
// its bytes, to know them again. The own file's content stays parsed; another file's only
// while someone uses it.
void Remember(const std::string& path, bool own, const FileStamp& stamp,
              std::shared_ptr<const Snapshot> snapshot, std::string text);
// The content of the file read with this stamp; null when not known (any more).
std::shared_ptr<const Snapshot> Recall(const std::string& path, const FileStamp& stamp);
// The content of the own file's same bytes, even when the file is not the one read before (a
// writer under the lock must not trust identity and times alone).
std::shared_ptr<const Snapshot> RecallBytes(const std::string& path, const std::string& text);

// The bytes the own file's `current` content was read from, when the cache holds it. When
// nobody but the cache and the caller holds `current`, the cache lets go of it and its bytes
// and sets `handedOver`: the caller may change it in place.
std::optional<std::string> BytesOf(const std::string& path,
                                   const std::shared_ptr<const Snapshot>& current,
                                   bool& handedOver);

// Files known to be damaged and left where they are: read as empty, reported once.
void RememberDamaged(const std::string& path, const FileStamp& stamp);
bool KnownDamaged(const std::string& path, const FileStamp& stamp);

}  // namespace kv::store
