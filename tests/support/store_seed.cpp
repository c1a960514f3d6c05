/*
 * Seeds the registry store for tests and captures its refusals: both writers open a key through
 * their own write-access TRegistry, creating it if absent, and RegistryErrorOf turns a thrown
 * RegistryError into text.
 */
#include "tests/support/store_seed.h"

#include <gtest/gtest.h>

#include "core/constants.h"
#include "platform/store/registry.h"

namespace kv::test {

void PutKey(const std::string& key, std::initializer_list<StoredValue> values) {
  TRegistry reg(KEY_WRITE);
  // On failure ASSERT_TRUE returns from this function only; the calling test keeps running.
  ASSERT_TRUE(reg.OpenKey(A(key), true)) << key;
  for (const StoredValue& v : values) {
    if (const int* number = std::get_if<int>(&v.value))
      reg.WriteInteger(A(v.name), *number);
    else
      reg.WriteString(A(v.name), A(std::get<const char*>(v.value)));
  }
}

void PutFlag(const char* key, bool value) {
  TRegistry reg(KEY_WRITE);
  ASSERT_TRUE(reg.OpenKey(SettingsKey(key), true)) << key;
  reg.WriteBool("Boolean", value);
}

std::string RegistryErrorOf(const std::function<void()>& attempt) {
  try {
    attempt();
  } catch (const RegistryError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace kv::test
