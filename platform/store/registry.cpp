// TRegistry: the registry as the logic sees it, over the store files and the thread's batch.
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/store/registry.h"
#include "platform/store/registry_batch.h"
#include "platform/store/store_file.h"

namespace kv {

using namespace store;

namespace {

constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr std::uint32_t KEY_SET_VALUE = 0x0002;

// Being noreturn, this lets ReadInteger dereference the found value straight after its null check
// and end in BadType without a return statement.
[[noreturn]] void GetFailed(const AnsiString& name) {
  throw RegistryError("Failed to get data for '" + name + "'");
}
[[noreturn]] void BadType(const AnsiString& name) {
  throw RegistryError("Invalid data type for '" + name + "'");
}

}  // namespace

// Holds the access bits, root and current key behind the public class. Reads go through Read and
// Find, value writes through Write, and changes are handed to MakeChange instead of being made in
// the snapshot.
struct TRegistry::Impl {
  std::uint32_t access;
  RootKey root = RootKey::CurrentUser;
  // The current key (the root itself when none is open), shared with the changes made in it.
  std::shared_ptr<const KeyRef> key = std::make_shared<const KeyRef>();
  std::shared_ptr<const Snapshot> held;  // keeps what was read alive for this object

  StoreFile store() const { return root == RootKey::CurrentUser ? UserStore() : MachineStore(); }
  // For HKEY_CURRENT_USER the thread's batch comes first if it has a working snapshot; otherwise
  // the root's store is read. Use the returned reference before making a change or calling Read
  // again, since `held` may not be what keeps it alive.
  const Snapshot& Read() {
    RegistryBatch::State* batch = CurrentBatch();
    if (root == RootKey::CurrentUser && batch && batch->working) {
      held = batch->working;
    } else {
      held = store().Read();
      // The per-user copy stays in the cache; holding it too would make a batch copy it.
      if (root == RootKey::CurrentUser && held.use_count() > 1) {
        // A use count above 1 means someone else owns the snapshot too, so it outlives the reset.
        // The address has to be taken first, because `held` is null afterwards.
        const Snapshot* cached = held.get();
        held.reset();
        return *cached;
      }
    }
    return *held;
  }
  bool canRead() const { return access & KEY_QUERY_VALUE; }
  // HKEY_LOCAL_MACHINE refuses writes whatever the access mask says. KEY_READ (0x20019) has bit 1
  // but not bit 2, KEY_WRITE (0x20006) the reverse.
  bool canWrite() const { return root == RootKey::CurrentUser && (access & KEY_SET_VALUE); }

  // A value of the current key, valid while `held` is.
  const reg::Value* Find(const AnsiString& name) {
    return FindValue(Read().Find(key->folded), name);
  }

  void Write(const AnsiString& name, reg::Value value) {
    if (!canWrite()) SetFailed(name);
    // The Write* methods build the value with an empty name; it is filled in here, as UTF-8.
    value.name = ToUtf8(name).str();
    MakeChange({Change::Kind::Set, key, name}, &value);
  }
};

TRegistry::TRegistry(std::uint32_t access) : impl_(std::make_unique<Impl>()) {
  impl_->access = access;
}

// Defaulted here and not in the header, because unique_ptr needs the complete Impl to destroy it.
TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(RootKey root) {
  // A key path only has meaning under its own root, so the old one is dropped before the switch.
  CloseKey();
  impl_->root = root;
}

void TRegistry::CloseKey() { impl_->key = std::make_shared<const KeyRef>(); }

bool TRegistry::OpenKey(const AnsiString& path, bool canCreate) {
  Impl& d = *impl_;
  // A leading backslash starts from the root; any other path, an empty one included, continues
  // from the current key.
  KeyPath wanted = path.empty() || path[0] != '\\' ? d.key->path : KeyPath();
  for (AnsiString& part : SplitPath(path)) wanted.push_back(std::move(part));

  const Snapshot& snapshot = d.Read();
  // A 32-bit program's view of a 64-bit prefix's machine keys.
  if (d.root == RootKey::LocalMachine && snapshot.file.Arch() == "win64" && !wanted.empty() &&
      SameText1250(wanted[0], "Software") &&
      (wanted.size() < 2 || !SameText1250(wanted[1], "Wow6432Node")))
    wanted.insert(wanted.begin() + 1, "Wow6432Node");

  // Folded only after the insertion above, so "\Software\Foo" is looked up as
  // Software\Wow6432Node\Foo. A relative open from there already has the node in second place and
  // gets no second one.
  AnsiString folded = FoldedPath(wanted);
  const bool exists = snapshot.Exists(folded);
  if (!exists && (!canCreate || d.root != RootKey::CurrentUser)) return false;
  auto key = std::make_shared<const KeyRef>(KeyRef{std::move(wanted), std::move(folded)});
  // Comes before the key is made current, so if this raises, the former key stays open.
  if (!exists) MakeChange({Change::Kind::Key, key, {}});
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
    // Bytes 41 00 42 00 00 00 give "AB"; an odd last byte is ignored. The unsigned casts keep
    // bytes from 0x80 up from being sign-extended into the other half.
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
    // Little-endian, so the highest byte goes in first: 10 27 00 00 becomes 0x2710, which is
    // 10000.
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
  // The cast keeps the bits, so -1 is stored as 0xFFFFFFFF and ReadInteger casts it back to -1.
  impl_->Write(name, reg::Value::Dword({}, static_cast<std::uint32_t>(value)));
}

void TRegistry::WriteBool(const AnsiString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

bool TRegistry::DeleteValue(const AnsiString& name) {
  Impl& d = *impl_;
  if (!d.canWrite()) return false;
  // Looked up before the change is made, as the result tells whether the value was there
  // beforehand.
  const bool existed = FindValue(d.Read().Find(d.key->folded), name) != nullptr;
  // Made also when the value is missing here: another launcher may have written it since,
  // and the batch is to leave it deleted.
  MakeChange({Change::Kind::Delete, d.key, name});
  return existed;
}

// The keys are a flat list of full paths, so subkeys are found by comparing each path's leading
// parts with the current key. With Software current, Software\Foo and Software\Foo\Bar both yield
// Foo, which is returned once, spelled as in its first entry.
std::vector<AnsiString> TRegistry::GetKeyNames() {
  Impl& d = *impl_;
  std::vector<AnsiString> names;
  if (!d.canRead()) return names;
  const Snapshot& s = d.Read();
  std::unordered_set<AnsiString> seen;
  for (const reg::Key& key : s.file.keys) {
    const KeyPath parts = SplitPath(key.path);
    const KeyPath& current = d.key->path;
    if (parts.size() <= current.size()) continue;
    AnsiString folded;
    for (std::size_t i = 0; i < current.size(); ++i) {
      const std::optional<AnsiString> f = Folded(parts[i]);
      // A part that cannot be folded leaves the prefix short, so the comparison below rejects the
      // key.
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
