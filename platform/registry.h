#pragma once
// The registry as the logic sees it.
//  HKEY_CURRENT_USER:  $XDG_CONFIG_HOME/kelvarra-client/user.reg, Wine's registry text format;
//                      every change is written at once, atomically and under a lock, so two
//                      launchers lose no value. A damaged file is reported and kept.
//  HKEY_LOCAL_MACHINE: read-only, from $WINEPREFIX/system.reg, 32-bit view.
// The value "ClientKvR" under \Software\Microsoft\Windows\CurrentVersion\Run is mirrored by
// $XDG_CONFIG_HOME/autostart/ClientKvR.desktop.
// Key paths are taken from the root ("\Software\..."); names compare case-insensitively.
#include <cstdint>
#include <memory>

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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv
