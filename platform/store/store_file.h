#pragma once
// One registry file on the disk: read through a cache, changed under the store's lock and
// replaced whole. The launcher's own file (the per-user store) is set aside when it is
// damaged and the store then starts empty; another file (Wine's system.reg) is only reported.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/path_types.h"
#include "platform/store/registry_changes.h"
#include "platform/store/store_cache.h"

namespace kv::store {

// What a commit changes besides the file (the batch's steps): `make` runs under the lock once
// the changes are made on the file and before it is replaced, and may throw to stop the
// commit; `undo` runs when the file then cannot be replaced.
struct AlsoUnderLock {
  std::function<void()> make;
  std::function<void()> undo;
};

class StoreFile {
 public:
  // `own`: the launcher's own file, which it sets aside when damaged.
  StoreFile(const HostPath& path, bool own) : path_(path.str()), own_(own) {}

  // The current content; a missing file is an empty registry.
  std::shared_ptr<const Snapshot> Read() const;

  // The current content as a copy of one's own to change, with the bytes it was read from
  // when known. The parsed copy that nobody else uses is handed over rather than copied.
  std::pair<std::shared_ptr<Snapshot>, std::optional<std::string>> Take() const;

  // Makes `changes` on the file as it is now, under the lock, runs `also`, and replaces the
  // file when its content changed. WriteFailed leaves the file as it was.
  // `made` is the batch's own copy: the content read from `baseText` with the changes made
  // on it (`changedBase` says whether they changed it); when the file still holds those
  // bytes, it is stored as it is.
  void Commit(const std::vector<Change>& changes, std::optional<std::string> baseText,
              std::shared_ptr<Snapshot> made, bool changedBase, const AlsoUnderLock& also) const;

 private:
  // The file's bytes with its stamp.
  struct Raw {
    FileStamp stamp;
    std::string text;
  };
  // `locked`: under the lock, where trouble is a WriteFailed; otherwise a RegistryError.
  std::shared_ptr<const Snapshot> Load(bool useCache, bool locked) const;
  // None when the file is missing; `reuse` lends its memory to the bytes read.
  std::optional<Raw> ReadRaw(bool locked, std::string reuse = {}) const;
  // The read error, with the reason: errno's text unless given.
  [[noreturn]] void Unreadable(bool locked, const char* reason = nullptr) const;
  // The content of bytes read from the file: parsed, or known from before.
  std::shared_ptr<const Snapshot> Interpret(Raw raw, bool locked) const;
  // Moves the damaged file aside (store_set_aside_linux.cpp).
  std::shared_ptr<const Snapshot> SetAside(const FileStamp& stamp, const std::string& what,
                                           bool locked) const;
  // Temporary files of writers killed mid-write; under the lock no writer is at work.
  void RemoveLeftovers(const std::string& folder) const;

  std::string path_;
  bool own_;
};

// What a new per-user file starts with, as Wine's own user.reg does.
std::shared_ptr<const Snapshot> EmptyStore();

// $XDG_CONFIG_HOME/kelvarra-client/user.reg: HKEY_CURRENT_USER, the launcher's own.
StoreFile UserStore();
// $WINEPREFIX/system.reg: HKEY_LOCAL_MACHINE, read only.
StoreFile MachineStore();

}  // namespace kv::store
