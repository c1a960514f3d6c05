/*
 * Reads a registry file and replaces it. Read goes through Load, which asks the cache by stamp,
 * then takes the bytes with ReadRaw and lets Interpret recognise or parse them. Take gives a batch
 * its own copy to change. Commit, holding the lock until it returns, compares the file with the
 * bytes that copy came from: if they match, the copy is what gets stored, otherwise the changes
 * are replayed on the new content. The steps run next, then a changed file is replaced and
 * remembered.
 */
#include "platform/store/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/files/atomic_file.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/store/registry.h"
#include "platform/store/store_lock.h"
#include "platform/unique_fd.h"
#include "platform/user_dirs.h"

namespace kv::store {

StoreFile UserStore() { return StoreFile(XdgConfigHome() / "kelvarra-client/user.reg", true); }
StoreFile MachineStore() { return StoreFile(WinePrefix() / "system.reg", false); }

std::shared_ptr<const Snapshot> EmptyStore() {
  auto empty = std::make_shared<Snapshot>();
  empty->file = reg::NewFile(";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000", "win32");
  return empty;
}

std::shared_ptr<const Snapshot> StoreFile::Read() const {
  return Load(/*useCache=*/true, /*locked=*/false);
}

std::pair<std::shared_ptr<Snapshot>, std::optional<std::string>> StoreFile::Take() const {
  std::shared_ptr<const Snapshot> current = Read();
  bool handedOver = false;
  std::optional<std::string> text = own_ ? BytesOf(path_, current, handedOver) : std::nullopt;
  // The cast is allowed because the Snapshot was created non-const. Its cache entry is gone now,
  // so a Read before the Commit parses the file again.
  if (handedOver) return {std::const_pointer_cast<Snapshot>(std::move(current)), std::move(text)};
  return {std::make_shared<Snapshot>(*current), std::move(text)};
}

void StoreFile::Commit(const std::vector<Change>& changes, std::optional<std::string> baseText,
                       std::shared_ptr<Snapshot> made, bool changedBase,
                       const AlsoUnderLock& also) const {
  const std::string folder = path_.substr(0, path_.rfind('/'));
  try {
    CreateFolders(HostPath(folder));
  } catch (const std::system_error& e) {
    throw WriteFailed(e.what());
  }
  StoreLock lock(path_);

  // Another launcher may have written since our last look: start from the file itself.
  // Memory of a large store's size is used again from save to save: fresh pages cost more
  // than the copying itself.
  thread_local std::string readBuffer;
  std::optional<Raw> raw = ReadRaw(/*locked=*/true, std::move(readBuffer));
  std::shared_ptr<Snapshot> snapshot = std::move(made);
  bool changed = changedBase;
  // A missing file or an unknown `baseText` also takes the replay way, where `made` serves only to
  // look up the values to set.
  if (snapshot && raw && baseText && raw->text == *baseText) {
    readBuffer = std::move(raw->text);
  } else {
    const std::shared_ptr<Snapshot> ours = std::move(snapshot);
    // A copy, since Interpret may leave its result in the cache, where other readers share it.
    snapshot = std::make_shared<Snapshot>(raw ? *Interpret(std::move(*raw), true) : *EmptyStore());
    changed = ReplayAll(changes, *snapshot, std::time(nullptr), ours.get());
  }

  // Comes before the test for changes, so a batch of steps alone still runs them. A throw here
  // leaves the file untouched and does not call `undo`; Steps::Make has undone its own part by
  // then.
  if (also.make) also.make();
  if (!changed) return;
  // The former bytes are no longer needed: their memory takes the new ones.
  std::string text = baseText ? std::move(*baseText) : std::string();
  reg::WriteInto(text, snapshot->file);
  try {
    RemoveLeftovers(folder);
    ReplaceFileAtomically(HostPath(path_), text);
  } catch (const std::system_error& e) {
    if (also.undo) also.undo();
    throw WriteFailed(e.what());
  }
  struct stat st;
  // The snapshot is moved into the cache with no holder left here, so the next Take can be handed
  // it without a copy.
  if (stat(path_.c_str(), &st) == 0)
    Remember(path_, own_, FileStamp::Of(st), std::move(snapshot), std::move(text));
}

void StoreFile::Unreadable(bool locked, const char* why) const {
  // errno is read first, before building the message can change it.
  const std::string reason = why ? why : std::strerror(errno);
  if (locked) throw WriteFailed("cannot read " + path_ + ": " + reason);
  throw RegistryError(
      FromUtf8(Utf8String("Cannot read the registry file '" + path_ + "': " + reason)),
      "cannot read " + path_ + ": " + reason);
}

std::optional<StoreFile::Raw> StoreFile::ReadRaw(bool locked, std::string reuse) const {
  // A pipe or a device would block the read, or never end it: only a plain file is read,
  // and the open itself does not wait for a writer.
  constexpr const char* kNotAFile = "not a regular file";
  struct stat st;
  if (stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) Unreadable(locked, kNotAFile);
  UniqueFd fd(open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    if (errno != ENOENT) Unreadable(locked);
    return std::nullopt;
  }
  // Asked again of the open descriptor, since the path may have come to name another file after
  // the stat. The stamp comes from it too, so it belongs to the file whose bytes are read.
  if (fstat(fd.get(), &st) != 0) Unreadable(locked);
  if (!S_ISREG(st.st_mode)) Unreadable(locked, kNotAFile);
  Raw raw{FileStamp::Of(st), std::move(reuse)};
  raw.text.clear();
  // The size only sets the memory aside; the loop goes on until read returns 0.
  raw.text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  while (true) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Unreadable(locked);
    if (n == 0) break;
    raw.text.append(buffer, static_cast<std::size_t>(n));
  }
  return raw;
}

std::shared_ptr<const Snapshot> StoreFile::Load(bool useCache, bool locked) const {
  struct stat st;
  if (useCache && stat(path_.c_str(), &st) == 0)
    if (auto cached = Recall(path_, FileStamp::Of(st))) return cached;
  std::optional<Raw> raw = ReadRaw(locked);
  if (!raw) return EmptyStore();
  // Another thread may have parsed the file since the first look.
  if (useCache)
    if (auto cached = Recall(path_, raw->stamp)) return cached;
  return Interpret(std::move(*raw), locked);
}

std::shared_ptr<const Snapshot> StoreFile::Interpret(Raw raw, bool locked) const {
  if (own_ && KnownDamaged(path_, raw.stamp)) {
    // Reading it as empty here would let Commit write over the damaged file.
    if (locked) throw WriteFailed("the damaged registry file " + path_ + " could not be set aside");
    return EmptyStore();
  }
  if (auto same = own_ ? RecallBytes(path_, raw.text) : nullptr) {
    // Known bytes under a new stamp: the entry takes that stamp, so the next Read can do with a
    // stat.
    Remember(path_, own_, raw.stamp, same, std::move(raw.text));
    return same;
  }
  auto snapshot = std::make_shared<Snapshot>();
  try {
    snapshot->file = reg::Parse(raw.text);
  } catch (const reg::ParseError& e) {
    const std::string what = "the registry file " + path_ + " is damaged at line " +
                             std::to_string(e.line()) + " (" + e.what() + ")";
    if (!own_) throw RegistryError(FromUtf8(Utf8String(what + "; it is left as it is.")));
    return SetAside(raw.stamp, what, locked);
  }
  // Must precede Remember, after which other threads can share the snapshot.
  snapshot->Index();
  Remember(path_, own_, raw.stamp, snapshot, std::move(raw.text));
  return snapshot;
}

// Failures are passed over: a leftover that cannot be removed, or a folder that cannot be opened,
// does not stop the save.
void StoreFile::RemoveLeftovers(const std::string& folder) const {
  const std::string prefix = path_.substr(path_.rfind('/') + 1) + std::string(kTempSuffix);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return;
  while (const dirent* e = readdir(dir.get()))
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
      unlink((folder + "/" + e->d_name).c_str());
}

}  // namespace kv::store
