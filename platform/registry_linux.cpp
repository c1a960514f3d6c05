#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/autostart.h"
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
  AnsiString ansi = FromUtf8(utf8);
  if (ToUtf8(ansi) != utf8) return std::nullopt;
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
    out += UpperCase1250(part);
  }
  return out;
}

// A parsed store with its keys indexed by folded path.
struct Snapshot {
  reg::File file;
  std::unordered_map<AnsiString, std::size_t> keys;  // keys written in the file
  std::unordered_set<AnsiString> implied;            // their ancestors

  void Index() {
    keys.clear();
    implied.clear();
    for (std::size_t i = 0; i < file.keys.size(); ++i) {
      AnsiString folded;
      bool reachable = true;
      for (const AnsiString& part : SplitPath(file.keys[i].path)) {
        const std::optional<AnsiString> f = Folded(part);
        if (!f) {
          reachable = false;
          break;
        }
        if (!folded.empty()) {
          implied.insert(folded);
          folded += '\\';
        }
        folded += *f;
      }
      if (reachable) keys.emplace(folded, i);
    }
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
  reg::Key& Ensure(const Path& path, const AnsiString& folded, bool& created) {
    created = false;
    if (reg::Key* key = Find(folded)) return *key;
    reg::Key key;
    for (const AnsiString& part : path) key.path += (key.path.empty() ? "" : "\\") + ToUtf8(part);
    key.Touch(std::time(nullptr));
    file.keys.push_back(std::move(key));
    created = true;
    Index();
    return file.keys.back();
  }
};

const reg::Value* FindValue(const reg::Key* key, const AnsiString& name) {
  if (!key) return nullptr;
  const AnsiString folded = UpperCase1250(name);
  for (const reg::Value& v : key->values)
    if (Folded(v.name) == folded) return &v;
  return nullptr;
}

// What tells a changed file from the one read before.
struct Signature {
  dev_t dev;
  ino_t ino;
  off_t size;
  long mtimeSec, mtimeNsec, ctimeSec, ctimeNsec;
  bool operator==(const Signature&) const = default;
  static Signature Of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  }
};

// One registry file: read with a cache, changed under a lock.
class Store {
 public:
  explicit Store(std::string path) : path_(std::move(path)) {}

  // The current content; a missing file is an empty registry.
  std::shared_ptr<const Snapshot> Read() const { return Load(/*useCache=*/true); }

  // Runs `change` on the current content under the store's lock and writes the result
  // when it says the content changed. Damage raises RegistryError, and the file is kept.
  void Change(const std::function<bool(Snapshot&)>& change) const {
    const std::string folder = path_.substr(0, path_.rfind('/'));
    try {
      CreateFolders(folder);
    } catch (const std::system_error& e) {
      throw WriteFailed(e.what());
    }
    UniqueFd lock(open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0) throw WriteFailed("cannot open the lock of " + path_);
    while (flock(lock.get(), LOCK_EX) != 0)
      if (errno != EINTR) throw WriteFailed("cannot lock " + path_);

    // Another launcher may have written since our last look: start from the file itself.
    Snapshot snapshot = *Load(/*useCache=*/false);
    if (!change(snapshot)) return;
    RemoveLeftovers(folder);
    try {
      ReplaceFileAtomically(path_, reg::Write(snapshot.file));
    } catch (const std::system_error& e) {
      throw WriteFailed(e.what());
    }
  }

 private:
  // Held only while some registry object uses it: a machine file can be large, and the
  // launcher reads it only now and then.
  struct Cached {
    Signature sig;
    std::weak_ptr<const Snapshot> snapshot;
  };
  static std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
  }
  static std::map<std::string, Cached>& Cache() {
    static std::map<std::string, Cached> c;
    return c;
  }
  void Remember(const Signature& sig, std::shared_ptr<const Snapshot> snapshot) const {
    std::lock_guard<std::mutex> lock(CacheMutex());
    Cache()[path_] = {sig, std::move(snapshot)};
  }

  [[noreturn]] void Unreadable() const {
    const std::string reason = std::strerror(errno);
    throw RegistryError(FromUtf8("Cannot read the registry file '" + path_ + "': " + reason));
  }

  std::shared_ptr<const Snapshot> Load(bool useCache) const {
    UniqueFd fd(open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno != ENOENT) Unreadable();
      // What a new per-user file starts with, as Wine's own user.reg does.
      auto empty = std::make_shared<Snapshot>();
      empty->file = reg::NewFile(";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000", "win32");
      return empty;
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) Unreadable();
    const Signature sig = Signature::Of(st);
    if (useCache) {
      std::lock_guard<std::mutex> lock(CacheMutex());
      const auto it = Cache().find(path_);
      if (it != Cache().end() && it->second.sig == sig)
        if (auto snapshot = it->second.snapshot.lock()) return snapshot;
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    while (true) {
      const ssize_t n = read(fd.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Unreadable();
      if (n == 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    auto snapshot = std::make_shared<Snapshot>();
    try {
      snapshot->file = reg::Parse(text);
    } catch (const reg::ParseError& e) {
      throw RegistryError(FromUtf8("The registry file '" + path_ + "' is damaged at line " +
                                   std::to_string(e.line()) + " (" + e.what() +
                                   "); it is left as it is."));
    }
    snapshot->Index();
    Remember(sig, snapshot);
    return snapshot;
  }

  // Temporary files of writers killed mid-write; under the lock no writer is at work.
  void RemoveLeftovers(const std::string& folder) const {
    const std::string prefix =
        path_.substr(path_.rfind('/') + 1) + std::string(kTempSuffix);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return;
    while (const dirent* e = readdir(dir.get()))
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
        unlink((folder + "/" + e->d_name).c_str());
  }

  std::string path_;
};

Store UserStore() { return Store(XdgConfigHome() + "/kelvarra-client/user.reg"); }
Store MachineStore() { return Store(WinePrefix() + "/system.reg"); }

// The start-up value that the desktop's autostart entry mirrors.
bool IsAutostartValue(const AnsiString& foldedKey, const AnsiString& name) {
  static const AnsiString runKey =
      FoldedPath(SplitPath("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
  return foldedKey == runKey && SameText1250(name, "ClientKvR");
}

}  // namespace

struct TRegistry::Impl {
  std::uint32_t access;
  RootKey root = RootKey::CurrentUser;
  Path current;  // the root itself when no key is open
  AnsiString folded;
  std::shared_ptr<const Snapshot> held;  // keeps the store's cache alive for this object

  Store store() const { return root == RootKey::CurrentUser ? UserStore() : MachineStore(); }
  const Snapshot& Read() {
    held = store().Read();
    return *held;
  }
  bool canRead() const { return access & KEY_QUERY_VALUE; }
  bool canWrite() const { return root == RootKey::CurrentUser && (access & KEY_SET_VALUE); }

  // A value of the current key, valid while `held` is.
  const reg::Value* Find(const AnsiString& name) { return FindValue(Read().Find(folded), name); }

  // Sets a value of the current key, the key written into the file if need be.
  void Write(const AnsiString& name, reg::Value value) {
    if (!canWrite()) SetFailed(name);
    value.name = ToUtf8(name);
    try {
      store().Change([&](Snapshot& s) {
        bool created;
        reg::Key& key = s.Ensure(current, folded, created);
        for (reg::Value& old : key.values) {
          if (Folded(old.name) != UpperCase1250(name)) continue;
          value.name = old.name;  // the name keeps the case it was created with
          if (old == value) return created;
          old = std::move(value);
          key.Touch(std::time(nullptr));
          return true;
        }
        key.values.push_back(std::move(value));
        key.Touch(std::time(nullptr));
        return true;
      });
    } catch (const WriteFailed&) {
      SetFailed(name);
    }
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

void TRegistry::CloseKey() {
  impl_->current.clear();
  impl_->folded.clear();
}

bool TRegistry::OpenKey(const AnsiString& path, bool canCreate) {
  Impl& d = *impl_;
  Path wanted = path.empty() || path[0] != '\\' ? d.current : Path();
  for (AnsiString& part : SplitPath(path)) wanted.push_back(std::move(part));

  const Snapshot& snapshot = d.Read();
  // A 32-bit program's view of a 64-bit prefix's machine keys.
  if (d.root == RootKey::LocalMachine && snapshot.file.Arch() == "win64" && !wanted.empty() &&
      SameText1250(wanted[0], "Software") &&
      (wanted.size() < 2 || !SameText1250(wanted[1], "Wow6432Node")))
    wanted.insert(wanted.begin() + 1, "Wow6432Node");

  const AnsiString folded = FoldedPath(wanted);
  if (!snapshot.Exists(folded)) {
    if (!canCreate || d.root != RootKey::CurrentUser) return false;
    try {
      d.store().Change([&](Snapshot& s) {
        bool created;
        s.Ensure(wanted, folded, created);
        return created;
      });
    } catch (const WriteFailed&) {
      return false;
    }
  }
  d.current = std::move(wanted);
  d.folded = folded;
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
  return FromUtf8(utf8);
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
  impl_->Write(name, reg::Value::String({}, ToUtf8(value)));
  if (impl_->root == RootKey::CurrentUser && IsAutostartValue(impl_->folded, name)) {
    try {
      WriteAutostart(value);
    } catch (const std::exception&) {
      SetFailed(name);
    }
  }
}

void TRegistry::WriteInteger(const AnsiString& name, int value) {
  impl_->Write(name, reg::Value::Dword({}, static_cast<std::uint32_t>(value)));
}

void TRegistry::WriteBool(const AnsiString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

bool TRegistry::DeleteValue(const AnsiString& name) {
  Impl& d = *impl_;
  if (!d.canWrite()) return false;
  bool deleted = false;
  try {
    d.store().Change([&](Snapshot& s) {
      reg::Key* key = s.Find(d.folded);
      if (!key) return false;
      const AnsiString folded = UpperCase1250(name);
      for (auto it = key->values.begin(); it != key->values.end(); ++it) {
        if (Folded(it->name) != folded) continue;
        key->values.erase(it);
        key->Touch(std::time(nullptr));
        deleted = true;
        return true;
      }
      return false;
    });
  } catch (const WriteFailed&) {
    SetFailed(name);
  }
  if (IsAutostartValue(d.folded, name)) {
    try {
      RemoveAutostart();
    } catch (const std::exception&) {
      SetFailed(name);
    }
  }
  return deleted;
}

}  // namespace kv
