/*
 * Keeps the latest content per path in one map and the damaged files in a set beside it, both
 * behind one mutex. Remember fills an entry, Recall answers by stamp and RecallBytes by content,
 * and BytesOf can take the entry out so that its Snapshot may be changed in place. An own file's
 * entry keeps its Snapshot alive; another file's expires with its last user.
 */
#include "platform/store/store_cache.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace kv::store {
namespace {

struct Cached {
  FileStamp stamp;
  std::shared_ptr<const Snapshot> strong;  // the launcher's own file stays parsed
  std::weak_ptr<const Snapshot> weak;      // a machine file only while someone uses it
  std::string text;                        // the own file's bytes, to know them again
};

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, Cached>& Cache() {
  static std::map<std::string, Cached> c;
  return c;
}
std::set<std::pair<std::string, FileStamp>>& Damaged() {
  static std::set<std::pair<std::string, FileStamp>> known;
  return known;
}

}  // namespace

FileStamp FileStamp::Of(const struct stat& st) {
  // Positional: the order must follow the fields of FileStamp. The change time also shows an edit
  // whose modification time was set back.
  return {st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
          st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

void Remember(const std::string& path, bool own, const FileStamp& stamp,
              std::shared_ptr<const Snapshot> snapshot, std::string text) {
  std::lock_guard<std::mutex> lock(CacheMutex());
  Cached& c = Cache()[path];
  c.stamp = stamp;
  // Must come before the move below empties `snapshot`.
  c.weak = snapshot;
  c.strong = own ? std::move(snapshot) : nullptr;
  c.text = own ? std::move(text) : std::string();
}

std::shared_ptr<const Snapshot> Recall(const std::string& path, const FileStamp& stamp) {
  std::lock_guard<std::mutex> lock(CacheMutex());
  const auto it = Cache().find(path);
  if (it == Cache().end() || !(it->second.stamp == stamp)) return nullptr;
  return it->second.weak.lock();
}

std::shared_ptr<const Snapshot> RecallBytes(const std::string& path, const std::string& text) {
  std::lock_guard<std::mutex> lock(CacheMutex());
  const auto it = Cache().find(path);
  if (it == Cache().end() || !it->second.strong || it->second.text != text) return nullptr;
  return it->second.weak.lock();
}

std::optional<std::string> BytesOf(const std::string& path,
                                   const std::shared_ptr<const Snapshot>& current,
                                   bool& handedOver) {
  handedOver = false;
  std::lock_guard<std::mutex> lock(CacheMutex());
  const auto it = Cache().find(path);
  if (it == Cache().end() || !it->second.strong || it->second.strong != current)
    return std::nullopt;
  // Recall hands out pointers under the same mutex, so it cannot add a holder between this test
  // and the erase. `current` comes by reference; by value it would count as a holder itself and
  // make the total 3.
  if (current.use_count() == 2) {  // the cache's and the caller's
    std::string text = std::move(it->second.text);
    Cache().erase(it);
    handedOver = true;
    return text;
  }
  return it->second.text;
}

void RememberDamaged(const std::string& path, const FileStamp& stamp) {
  std::lock_guard<std::mutex> lock(CacheMutex());
  // The stamp is part of the entry, so a file written anew is parsed again.
  Damaged().insert({path, stamp});
}

bool KnownDamaged(const std::string& path, const FileStamp& stamp) {
  std::lock_guard<std::mutex> lock(CacheMutex());
  return Damaged().count({path, stamp}) != 0;
}

}  // namespace kv::store
