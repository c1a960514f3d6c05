#pragma once
// Seeds the store (the private user.reg) before a window reads it, and tells what it refuses.
#include <functional>
#include <initializer_list>
#include <string>
#include <variant>

namespace kv::test {

struct StoredValue {
  const char* name;                      // UTF-8
  std::variant<int, const char*> value;  // a flag is the integer 0 or 1; a text is UTF-8
};

// Writes values into `key` (UTF-8, from the root of HKEY_CURRENT_USER), creating it. Fails
// the running test when the key cannot be opened.
void PutKey(const std::string& key, std::initializer_list<StoredValue> values);

// A dialog option as the settings dialog stores it: the value "Boolean" under the
// control's key. Fails the running test when the key cannot be opened.
void PutFlag(const char* key, bool value);

// The message of the RegistryError that `attempt` raises; "(no error)" when it raises none.
std::string RegistryErrorOf(const std::function<void()>& attempt);

}  // namespace kv::test
