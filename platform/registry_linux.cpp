#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/autostart.h"
#include "platform/local_time.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/reg_file.h"

namespace kv {
namespace {

constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr std::uint32_t KEY_SET_VALUE = 0x0002;

using Path = std::vector<AnsiString>;  // key path components, cp1250

// A store file that could not be changed (its folder, lock or replacement failed).
class WriteFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The autostart entry that mirrors the start-up value could not be changed.
class AutostartFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void GetFailed(const AnsiString& name) {
  throw RegistryError("Failed to get data for '" + name + "'");
}
[[noreturn]] void SetFailed(const AnsiString& name) {
  throw RegistryError("Failed to set data for '" + name + "'");
}
[[noreturn]] void BadType(const AnsiString& name) {
  throw RegistryError("Invalid data type for '" + name + "'");
}

// A name of the file folded for comparison; none when it does not fit the code page (such
// a name cannot be reached from the logic, but stays in the file).
std::optional<AnsiString> Folded(std::string_view utf8) {
  AnsiString ansi = FromUtf8(Utf8String(std::string(utf8)));
  if (ToUtf8(ansi).str() != utf8) return std::nullopt;
  return UpperCase1250(ansi);
}

Path SplitPath(std::string_view path) {
  Path parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('\\', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) parts.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

AnsiString FoldedPath(const Path& path) {
  AnsiString out;
  for (const AnsiString& part : path) {
    if (!out.empty()) out += '\\';
    out += part;
  }
  return UpperCase1250(out);
}

// A parsed store with its keys indexed by folded path.
struct Snapshot {
  reg::File file;
  std::unordered_map<AnsiString, std::size_t> keys;  // keys written in the file
  std::unordered_set<AnsiString> implied;            // their ancestors

  void Index() {
    keys.clear();
    implied.clear();
    for (std::size_t i = 0; i < file.keys.size(); ++i) IndexKey(i);
  }
  void IndexKey(std::size_t i) {
    AnsiString folded;
    for (const AnsiString& part : SplitPath(file.keys[i].path)) {
      const std::optional<AnsiString> f = Folded(part);
      if (!f) return;
      if (!folded.empty()) {
        implied.insert(folded);
        folded += '\\';
      }
      folded += *f;
    }
    keys.emplace(folded, i);
  }

  bool Exists(const AnsiString& folded) const {
    return folded.empty() || keys.count(folded) || implied.count(folded);
  }
  const reg::Key* Find(const AnsiString& folded) const {
    const auto it = keys.find(folded);
    return it == keys.end() ? nullptr : &file.keys[it->second];
  }
  reg::Key* Find(const AnsiString& folded) {
    const auto it = keys.find(folded);
    return it == keys.end() ? nullptr : &file.keys[it->second];
  }
  // The key, written into the file when it was only implied or missing.
  reg::Key& Ensure(const Path& path, const AnsiString& folded, long long now, bool& created) {
    created = false;
    if (reg::Key* key = Find(folded)) return *key;
    reg::Key key;
    for (const AnsiString& part : path)
      key.path += (key.path.empty() ? "" : "\\") + ToUtf8(part).str();
    key.Touch(now);
    file.keys.push_back(std::move(key));
    created = true;
    IndexKey(file.keys.size() - 1);
    return file.keys.back();
  }
};

// Whether a name of the file is `folded` (a folded name of the logic); ASCII names, nearly
// all of them, compare without conversions.
bool SameName(std::string_view utf8, const AnsiString& folded) {
  if (utf8.size() == folded.size() && std::all_of(utf8.begin(), utf8.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
      })) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const char c = utf8[i];
      if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c) != folded[i]) return false;
    }
    return true;
  }
  return Folded(utf8) == folded;
}

const reg::Value* FindValue(const reg::Key* key, const AnsiString& name) {
  if (!key) return nullptr;
  const AnsiString folded = UpperCase1250(name);
  for (const reg::Value& v : key->values)
    if (SameName(v.name, folded)) return &v;
  return nullptr;
}

// The start-up value that the desktop's autostart entry mirrors.
bool IsAutostartValue(const AnsiString& foldedKey, const AnsiString& name) {
  static const AnsiString runKey =
      FoldedPath(SplitPath("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
  return foldedKey == runKey && SameText1250(name, "ClientKvR");
}

// An open key of a registry object, shared by the changes made in it.
struct KeyRef {
  Path path;
  AnsiString folded;
};

// One change of the per-user store, kept so that it can be made again on the file as it
// is when the batch is stored. A value set is made again with the value the batch holds
// for it at that time: its last one, which is what the file is to get.
struct Change {
  enum class Kind { Key, Set, Delete } kind;
  std::shared_ptr<const KeyRef> key;
  AnsiString name;  // Set and Delete

  bool Autostart() const { return kind != Kind::Key && IsAutostartValue(key->folded, name); }

  // True when the content changed. `value` is the one to set (Set); none when the batch
  // no longer holds one (deleted later), so that only the key is made.
  bool Apply(Snapshot& s, long long now, const reg::Value* value) const {
    if (kind == Kind::Delete) {
      reg::Key* k = s.Find(key->folded);
      if (!k) return false;
      const AnsiString foldedName = UpperCase1250(name);
      for (auto it = k->values.begin(); it != k->values.end(); ++it) {
        if (!SameName(it->name, foldedName)) continue;
        k->values.erase(it);
        k->Touch(now);
        return true;
      }
      return false;
    }
    bool created;
    reg::Key& k = s.Ensure(key->path, key->folded, now, created);
    if (kind == Kind::Key || !value) return created;
    const AnsiString foldedName = UpperCase1250(name);
    for (reg::Value& old : k.values) {
      if (!SameName(old.name, foldedName)) continue;
      reg::Value updated = *value;
      updated.name = old.name;  // the case it was created with
      if (old == updated) return created;
      old = std::move(updated);
      k.Touch(now);
      return true;
    }
    k.values.push_back(*value);
    k.Touch(now);
    return true;
  }
  // Made again on `s`, the value taken from `made`, the batch's own content.
  bool Replay(Snapshot& s, long long now, const Snapshot* made) const {
    const bool set = kind == Kind::Set && made;
    return Apply(s, now, set ? FindValue(made->Find(key->folded), name) : nullptr);
  }
};

// What tells a changed file from the one read before.
struct Signature {
  dev_t dev;
  ino_t ino;
  off_t size;
  long mtimeSec, mtimeNsec, ctimeSec, ctimeNsec;
  auto operator<=>(const Signature&) const = default;
  static Signature Of(const struct stat& st) {
    return {st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  }
};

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

// The store's lock, held while the object lives.
class StoreLock {
 public:
  explicit StoreLock(const std::string& path)
      : fd_(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_.get() < 0)
      throw WriteFailed("cannot open the lock of " + path + ": " + std::strerror(errno));
    while (flock(fd_.get(), LOCK_EX) != 0)
      if (errno != EINTR) throw WriteFailed("cannot lock " + path + ": " + std::strerror(errno));
  }

 private:
  UniqueFd fd_;  // closing it releases the lock
};

// One registry file: read with a cache, changed under a lock.
class Store {
 public:
  // `own`: the launcher's own file, which it sets aside when damaged; other files (Wine's)
  // are only reported.
  Store(const HostPath& path, bool own) : path_(path.str()), own_(own) {}

  // The current content; a missing file is an empty registry.
  std::shared_ptr<const Snapshot> Read() const { return Load(/*useCache=*/true, /*locked=*/false); }

  // The current content as a copy of one's own to change, with the bytes it was read from
  // when known. The parsed copy that nobody else uses is handed over rather than copied.
  std::pair<std::shared_ptr<Snapshot>, std::optional<std::string>> Take() const {
    std::shared_ptr<const Snapshot> current = Read();
    std::optional<std::string> text;
    {
      std::lock_guard<std::mutex> lock(CacheMutex());
      const auto it = Cache().find(path_);
      if (it != Cache().end() && own_ && it->second.strong == current) {
        if (current.use_count() == 2) {  // the cache's and ours
          text = std::move(it->second.text);
          Cache().erase(it);
          return {std::const_pointer_cast<Snapshot>(std::move(current)), std::move(text)};
        }
        text = it->second.text;
      }
    }
    return {std::make_shared<Snapshot>(*current), std::move(text)};
  }

  // Makes `changes` on the file as it is now, under the lock, and replaces it when its
  // content changed; `autostart` is the last change of the start-up value, done under the
  // same lock. WriteFailed leaves the file (and the entry) as they were.
  // `made` is the batch's own copy: the content read from `baseText` with the changes
  // made on it (`changedBase` says whether they changed it); when the file still holds
  // those bytes, it is stored as it is.
  void Commit(const std::vector<Change>& changes, const Change* autostart,
              std::optional<std::string> baseText, std::shared_ptr<Snapshot> made,
              bool changedBase) const {
    const std::string folder = path_.substr(0, path_.rfind('/'));
    try {
      CreateFolders(HostPath(folder));
    } catch (const std::system_error& e) {
      throw WriteFailed(e.what());
    }
    StoreLock lock(path_);

    // Another launcher may have written since our last look: start from the file itself.
    // Memory of a large store's size is used again from save to save: fresh pages cost
    // more than the copying itself.
    thread_local std::string readBuffer;
    std::optional<Raw> raw = ReadRaw(/*locked=*/true, std::move(readBuffer));
    std::shared_ptr<Snapshot> snapshot = std::move(made);
    bool changed = changedBase;
    if (snapshot && raw && baseText && raw->text == *baseText) {
      readBuffer = std::move(raw->text);
    } else {
      const std::shared_ptr<Snapshot> made = std::move(snapshot);
      snapshot = std::make_shared<Snapshot>(raw ? *Interpret(std::move(*raw), true) : *Empty());
      const long long now = std::time(nullptr);
      changed = false;
      for (const Change& change : changes) changed |= change.Replay(*snapshot, now, made.get());
    }

    std::optional<std::optional<std::string>> formerEntry;  // set when the entry was changed
    if (autostart) formerEntry = SetAutostart(*autostart, *snapshot);
    if (!changed) return;
    // The former bytes are no longer needed: their memory takes the new ones.
    std::string text = baseText ? std::move(*baseText) : std::string();
    reg::WriteInto(text, snapshot->file);
    try {
      RemoveLeftovers(folder);
      ReplaceFileAtomically(HostPath(path_), text);
    } catch (const std::system_error& e) {
      if (formerEntry) RestoreAutostart(*formerEntry);
      throw WriteFailed(e.what());
    }
    struct stat st;
    if (stat(path_.c_str(), &st) == 0)
      Remember(Signature::Of(st), std::move(snapshot), std::move(text));
  }

 private:
  struct Cached {
    Signature sig;
    std::shared_ptr<const Snapshot> strong;  // the launcher's own file stays parsed
    std::weak_ptr<const Snapshot> weak;      // a machine file only while someone uses it
    std::string text;                        // the own file's bytes, to know them again
  };
  static std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
  }
  static std::map<std::string, Cached>& Cache() {
    static std::map<std::string, Cached> c;
    return c;
  }
  void Remember(const Signature& sig, std::shared_ptr<const Snapshot> snapshot,
                std::string text) const {
    std::lock_guard<std::mutex> lock(CacheMutex());
    Cached& c = Cache()[path_];
    c.sig = sig;
    c.weak = snapshot;
    c.strong = own_ ? std::move(snapshot) : nullptr;
    c.text = own_ ? std::move(text) : std::string();
  }
  // The parsed copy of the same bytes, even when the file is not the one read before (a
  // writer under the lock must not trust identity and times alone).
  std::shared_ptr<const Snapshot> FromCache(const std::string& text) const {
    std::lock_guard<std::mutex> lock(CacheMutex());
    const auto it = Cache().find(path_);
    if (it == Cache().end() || !own_ || it->second.text != text) return nullptr;
    return it->second.weak.lock();
  }
  std::shared_ptr<const Snapshot> FromCache(const Signature& sig) const {
    std::lock_guard<std::mutex> lock(CacheMutex());
    const auto it = Cache().find(path_);
    if (it == Cache().end() || !(it->second.sig == sig)) return nullptr;
    return it->second.weak.lock();
  }
  // Files known to be damaged and left where they are: read as empty, reported once.
  static std::set<std::pair<std::string, Signature>>& KnownDamaged() {
    static std::set<std::pair<std::string, Signature>> known;
    return known;
  }

  static std::shared_ptr<const Snapshot> Empty() {
    // What a new per-user file starts with, as Wine's own user.reg does.
    auto empty = std::make_shared<Snapshot>();
    empty->file = reg::NewFile(";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000", "win32");
    return empty;
  }

  [[noreturn]] void Unreadable(bool locked) const {
    const std::string reason = std::strerror(errno);
    if (locked) throw WriteFailed("cannot read " + path_ + ": " + reason);
    throw RegistryError(
        FromUtf8(Utf8String("Cannot read the registry file '" + path_ + "': " + reason)));
  }

  // The file's bytes with its signature; none when it is missing.
  struct Raw {
    Signature sig;
    std::string text;
  };
  // `reuse` lends its memory to the bytes read.
  std::optional<Raw> ReadRaw(bool locked, std::string reuse = {}) const {
    UniqueFd fd(open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno != ENOENT) Unreadable(locked);
      return std::nullopt;
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) Unreadable(locked);
    Raw raw{Signature::Of(st), std::move(reuse)};
    raw.text.clear();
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

  std::shared_ptr<const Snapshot> Load(bool useCache, bool locked) const {
    struct stat st;
    if (useCache && stat(path_.c_str(), &st) == 0)
      if (auto cached = FromCache(Signature::Of(st))) return cached;
    std::optional<Raw> raw = ReadRaw(locked);
    if (!raw) return Empty();
    if (useCache)
      if (auto cached = FromCache(raw->sig)) return cached;
    return Interpret(std::move(*raw), locked);
  }

  // The content of bytes read from the file: parsed, or known from before.
  std::shared_ptr<const Snapshot> Interpret(Raw raw, bool locked) const {
    if (own_ && IsKnownDamaged(raw.sig)) {
      if (locked)
        throw WriteFailed("the damaged registry file " + path_ + " could not be set aside");
      return Empty();
    }
    if (auto same = FromCache(raw.text)) {
      Remember(raw.sig, same, std::move(raw.text));
      return same;
    }
    auto snapshot = std::make_shared<Snapshot>();
    try {
      snapshot->file = reg::Parse(raw.text);
    } catch (const reg::ParseError& e) {
      const std::string what = "the registry file " + path_ + " is damaged at line " +
                               std::to_string(e.line()) + " (" + e.what() + ")";
      if (!own_) throw RegistryError(FromUtf8(Utf8String(what + "; it is left as it is.")));
      return SetAside(raw.sig, what, locked);
    }
    snapshot->Index();
    Remember(raw.sig, snapshot, std::move(raw.text));
    return snapshot;
  }

  bool IsKnownDamaged(const Signature& sig) const {
    std::lock_guard<std::mutex> lock(CacheMutex());
    return KnownDamaged().count({path_, sig}) != 0;
  }

  // Moves the damaged file, byte for byte, to a new name beside it; the store then starts
  // empty. Under the lock, so that no writer replaces it meanwhile.
  std::shared_ptr<const Snapshot> SetAside(const Signature& sig, const std::string& what,
                                           bool locked) const {
    std::optional<StoreLock> lock;
    std::string failure;
    std::string aside;
    try {
      if (!locked) lock.emplace(path_);
      struct stat st;
      if (stat(path_.c_str(), &st) != 0 || !(Signature::Of(st) == sig))
        return Load(/*useCache=*/false, /*locked=*/true);  // replaced meanwhile: read that
      for (int n = 0; aside.empty(); ++n) {
        std::string name = path_ + ".damaged-" + LocalTimeText("%Y%m%d-%H%M%S") +
                           (n ? "-" + std::to_string(n) : "");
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
      return Empty();
    }
    log::Error("store", Utf8String(what + "; " + failure + "; the settings start empty"));
    {
      std::lock_guard<std::mutex> guard(CacheMutex());
      KnownDamaged().insert({path_, sig});
    }
    Notify(A("Soubor s nastavením je poškozený a nepodařilo se ho uschovat:\n") +
           FromUtf8(Utf8String(path_)) +
           A("\nKlient pokračuje s výchozím nastavením, ale změny nastavení neuloží, dokud "
             "soubor neopravíte nebo nepřesunete."));
    if (locked) throw WriteFailed(what + "; " + failure);
    return Empty();
  }

  // Writes or removes the autostart entry as `change` says; returns its former content.
  static std::optional<std::string> SetAutostart(const Change& change, const Snapshot& s) {
    std::optional<std::string> former;
    {
      std::ifstream in(AutostartFile().str(), std::ios::binary);
      if (in) former.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    try {
      const reg::Value* value = FindValue(s.Find(change.key->folded), change.name);
      if (change.kind == Change::Kind::Set && value)
        WriteAutostart(FromUtf8(Utf8String(value->text)));
      else
        RemoveAutostart();
    } catch (const std::exception& e) {
      throw AutostartFailed(e.what());
    }
    return former;
  }
  static void RestoreAutostart(const std::optional<std::string>& former) {
    try {
      if (former)
        ReplaceFileAtomically(AutostartFile(), *former);
      else
        RemoveAutostart();
    } catch (const std::exception& e) {
      log::Error("store",
                 Utf8String(std::string("cannot restore the autostart entry: ") + e.what()));
    }
  }

  // Temporary files of writers killed mid-write; under the lock no writer is at work.
  void RemoveLeftovers(const std::string& folder) const {
    const std::string prefix = path_.substr(path_.rfind('/') + 1) + std::string(kTempSuffix);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return;
    while (const dirent* e = readdir(dir.get()))
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
        unlink((folder + "/" + e->d_name).c_str());
  }

  std::string path_;
  bool own_;
};

Store UserStore() { return Store(XdgConfigHome() / "kelvarra-client/user.reg", true); }
Store MachineStore() { return Store(WinePrefix() / "system.reg", false); }

}  // namespace

// ---- batches -------------------------------------------------------------------------------

struct RegistryBatch::State {
  std::vector<Change> changes;
  std::optional<std::string> baseText;  // the bytes the first change was made on, when known
  std::shared_ptr<Snapshot> working;    // their content with the changes; null before
  bool changed = false;                 // the changes changed it

  void Add(Change change, const reg::Value* value) {
    if (!working) {
      std::tie(working, baseText) = UserStore().Take();
      changed = false;
    }
    changed |= change.Apply(*working, std::time(nullptr), value);
    changes.push_back(std::move(change));
  }
  // The name a failed store reports: the first value of the batch, else its first key.
  AnsiString FirstName() const {
    for (const Change& c : changes)
      if (c.kind != Change::Kind::Key) return c.name;
    return changes.empty() || changes[0].key->path.empty() ? AnsiString()
                                                           : changes[0].key->path.back();
  }
};

namespace {
thread_local RegistryBatch::State* tBatch = nullptr;  // the thread's outermost open batch
}  // namespace

RegistryBatch::RegistryBatch() {
  if (tBatch) {
    // What the outer batch holds now, for dropping this one's changes.
    mark_ = tBatch->changes.size();
    if (tBatch->working) saved_ = std::make_shared<Snapshot>(*tBatch->working);
    savedChanged_ = tBatch->changed;
    return;
  }
  own_ = std::make_unique<State>();
  tBatch = own_.get();
}

RegistryBatch::~RegistryBatch() {
  if (own_) {
    if (tBatch == own_.get()) tBatch = nullptr;  // uncommitted changes go with it
    return;
  }
  if (committed_ || !tBatch) return;
  tBatch->changes.resize(mark_);
  tBatch->working = std::static_pointer_cast<Snapshot>(saved_);
  tBatch->changed = savedChanged_;
}

void RegistryBatch::Commit() {
  if (committed_) return;
  committed_ = true;
  if (!own_) return;  // the outer batch stores it
  // Whatever happens, the batch is over: later changes are stored on their own.
  if (tBatch == own_.get()) tBatch = nullptr;
  if (own_->changes.empty()) return;
  const Change* autostart = nullptr;
  for (const Change& c : own_->changes)
    if (c.Autostart()) autostart = &c;
  try {
    UserStore().Commit(own_->changes, autostart, std::move(own_->baseText),
                       std::move(own_->working), own_->changed);
  } catch (const AutostartFailed& e) {
    log::Error("store",
               Utf8String(std::string("the autostart entry could not be changed: ") + e.what()));
    SetFailed(autostart->name);
  } catch (const WriteFailed& e) {
    log::Error("store", Utf8String(std::string("the settings could not be stored: ") + e.what()));
    SetFailed(own_->FirstName());
  }
}

AnsiString TakeStoreNotice() {
  std::lock_guard<std::mutex> lock(NoticeMutex());
  return std::exchange(PendingNotice(), AnsiString());
}

// ---- the registry object -------------------------------------------------------------------

struct TRegistry::Impl {
  std::uint32_t access;
  RootKey root = RootKey::CurrentUser;
  // The current key (the root itself when none is open), shared with the changes made in it.
  std::shared_ptr<const KeyRef> key = std::make_shared<const KeyRef>();
  std::shared_ptr<const Snapshot> held;  // keeps what was read alive for this object

  Store store() const { return root == RootKey::CurrentUser ? UserStore() : MachineStore(); }
  const Snapshot& Read() {
    if (root == RootKey::CurrentUser && tBatch && tBatch->working) {
      held = tBatch->working;
    } else {
      held = store().Read();
      // The per-user copy stays in the cache; holding it too would make a batch copy it.
      if (root == RootKey::CurrentUser && held.use_count() > 1) {
        const Snapshot* cached = held.get();
        held.reset();
        return *cached;
      }
    }
    return *held;
  }
  bool canRead() const { return access & KEY_QUERY_VALUE; }
  bool canWrite() const { return root == RootKey::CurrentUser && (access & KEY_SET_VALUE); }

  // A value of the current key, valid while `held` is.
  const reg::Value* Find(const AnsiString& name) {
    return FindValue(Read().Find(key->folded), name);
  }

  // Makes a change in the thread's batch, or in one of its own stored at once.
  static void Make(Change change, const reg::Value* value = nullptr) {
    if (tBatch) {
      tBatch->Add(std::move(change), value);
      return;
    }
    RegistryBatch batch;
    tBatch->Add(std::move(change), value);
    batch.Commit();
  }

  void Write(const AnsiString& name, reg::Value value) {
    if (!canWrite()) SetFailed(name);
    value.name = ToUtf8(name).str();
    Make({Change::Kind::Set, key, name}, &value);
  }
};

TRegistry::TRegistry(std::uint32_t access) : impl_(std::make_unique<Impl>()) {
  impl_->access = access;
}

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(RootKey root) {
  CloseKey();
  impl_->root = root;
}

void TRegistry::CloseKey() { impl_->key = std::make_shared<const KeyRef>(); }

bool TRegistry::OpenKey(const AnsiString& path, bool canCreate) {
  Impl& d = *impl_;
  Path wanted = path.empty() || path[0] != '\\' ? d.key->path : Path();
  for (AnsiString& part : SplitPath(path)) wanted.push_back(std::move(part));

  const Snapshot& snapshot = d.Read();
  // A 32-bit program's view of a 64-bit prefix's machine keys.
  if (d.root == RootKey::LocalMachine && snapshot.file.Arch() == "win64" && !wanted.empty() &&
      SameText1250(wanted[0], "Software") &&
      (wanted.size() < 2 || !SameText1250(wanted[1], "Wow6432Node")))
    wanted.insert(wanted.begin() + 1, "Wow6432Node");

  AnsiString folded = FoldedPath(wanted);
  const bool exists = snapshot.Exists(folded);
  if (!exists && (!canCreate || d.root != RootKey::CurrentUser)) return false;
  auto key = std::make_shared<const KeyRef>(KeyRef{std::move(wanted), std::move(folded)});
  if (!exists) Impl::Make({Change::Kind::Key, key, {}});
  d.key = std::move(key);
  return true;
}

bool TRegistry::ValueExists(const AnsiString& name) {
  if (!impl_->canRead()) return false;
  return impl_->Find(name) != nullptr;
}

AnsiString TRegistry::ReadString(const AnsiString& name) {
  if (!impl_->canRead()) GetFailed(name);
  const reg::Value* v = impl_->Find(name);
  if (!v) return {};
  if (v->type != reg::REG_SZ && v->type != reg::REG_EXPAND_SZ) BadType(name);
  std::string utf8;
  if (v->form == reg::Value::Form::String) {
    utf8 = v->text.substr(0, v->text.find('\0'));
  } else {
    // A string kept as hex: UTF-16LE up to the first zero.
    std::u16string units;
    for (std::size_t i = 0; i + 1 < v->bytes.size(); i += 2) {
      const char16_t u = static_cast<unsigned char>(v->bytes[i]) |
                         static_cast<unsigned char>(v->bytes[i + 1]) << 8;
      if (u == 0) break;
      units.push_back(u);
    }
    utf8 = reg::Utf16ToUtf8(units);
  }
  return FromUtf8(Utf8String(utf8));
}

int TRegistry::ReadInteger(const AnsiString& name) {
  if (!impl_->canRead()) GetFailed(name);
  const reg::Value* v = impl_->Find(name);
  if (!v) GetFailed(name);
  if (v->form == reg::Value::Form::Dword) return static_cast<int>(v->dword);
  if (v->type == reg::REG_DWORD && v->bytes.size() == 4) {
    std::uint32_t x = 0;
    for (int i = 3; i >= 0; --i) x = x << 8 | static_cast<unsigned char>(v->bytes[i]);
    return static_cast<int>(x);
  }
  BadType(name);
}

bool TRegistry::ReadBool(const AnsiString& name) { return ReadInteger(name) != 0; }

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
  impl_->Write(name, reg::Value::String({}, ToUtf8(value).str()));
}

void TRegistry::WriteInteger(const AnsiString& name, int value) {
  impl_->Write(name, reg::Value::Dword({}, static_cast<std::uint32_t>(value)));
}

void TRegistry::WriteBool(const AnsiString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

bool TRegistry::DeleteValue(const AnsiString& name) {
  Impl& d = *impl_;
  if (!d.canWrite()) return false;
  const bool existed = FindValue(d.Read().Find(d.key->folded), name) != nullptr;
  if (existed || IsAutostartValue(d.key->folded, name))
    Impl::Make({Change::Kind::Delete, d.key, name});
  return existed;
}

std::vector<AnsiString> TRegistry::GetKeyNames() {
  Impl& d = *impl_;
  std::vector<AnsiString> names;
  if (!d.canRead()) return names;
  const Snapshot& s = d.Read();
  std::unordered_set<AnsiString> seen;
  for (const reg::Key& key : s.file.keys) {
    const Path parts = SplitPath(key.path);
    const Path& current = d.key->path;
    if (parts.size() <= current.size()) continue;
    AnsiString folded;
    for (std::size_t i = 0; i < current.size(); ++i) {
      const std::optional<AnsiString> f = Folded(parts[i]);
      if (!f) break;
      folded += (i ? "\\" : "") + *f;
    }
    if (folded != d.key->folded) continue;
    const std::optional<AnsiString> child = Folded(parts[current.size()]);
    if (child && seen.insert(*child).second)
      names.push_back(FromUtf8(Utf8String(parts[current.size()])));
  }
  return names;
}

}  // namespace kv
