#pragma once
// The registry as the logic sees it.
//  HKEY_CURRENT_USER:  $XDG_CONFIG_HOME/kelvarra-client/user.reg, Wine's registry text format;
//                      changes are gathered by a RegistryBatch (registry_batch.h) and stored
//                      together, atomically and under a lock, so two launchers lose no value.
//                      A damaged file is set aside as user.reg.damaged-<date-time> and the
//                      store starts empty (the notice: store_set_aside.h).
//  HKEY_LOCAL_MACHINE: read-only, from $WINEPREFIX/system.reg, 32-bit view.
// Key paths are taken from the root ("\Software\..."); names compare case-insensitively.
// Where it is made: the Wine format in wine_registry_format.*, names and the index in
// registry_index.*, the changes and their replay in registry_changes.*, the lock in
// store_lock*, the file (read, cache, set aside, replace) in store_file*, store_cache* and
// store_set_aside*, batches in registry_batch*, and this API in registry.cpp.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/text.h"

namespace kv {

enum class RootKey { CurrentUser, LocalMachine };

inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;

// "Failed to get data for '%s'", "Invalid data type for '%s'", "Failed to set data for
// '%s'", or the store's own trouble (a damaged or unwritable file).
class RegistryError : public Exception {
 public:
  using Exception::Exception;
};

class TRegistry {
 public:
  explicit TRegistry(std::uint32_t access = KEY_ALL_ACCESS);
  ~TRegistry();  // closes the current key
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  void SetRootKey(RootKey root);
  // True when the key is open and current. On failure the former key stays current.
  // A key that has to be created but cannot be, because the store cannot be written, raises
  // "Failed to set data for '%s'" (outside a batch; inside one, its Commit does).
  bool OpenKey(const AnsiString& path, bool canCreate);
  void CloseKey();

  bool ValueExists(const AnsiString& name);
  // Empty when missing; REG_EXPAND_SZ returned unexpanded; other types raise.
  AnsiString ReadString(const AnsiString& name);
  // Missing or not REG_DWORD raises.
  int ReadInteger(const AnsiString& name);
  bool ReadBool(const AnsiString& name);
  void WriteString(const AnsiString& name, const AnsiString& value);
  void WriteInteger(const AnsiString& name, int value);
  void WriteBool(const AnsiString& name, bool value);
  // True when a value was deleted; a missing value is no error.
  bool DeleteValue(const AnsiString& name);
  // The names of the current key's subkeys, in file order.
  std::vector<AnsiString> GetKeyNames();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv
