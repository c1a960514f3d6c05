#include "tests/support/store_seed.h"

#include <gtest/gtest.h>

#include "core/constants.h"
#include "platform/registry.h"

namespace kv::test {

void PutFlag(const char* key, bool value) {
  TRegistry reg(KEY_WRITE);
  ASSERT_TRUE(reg.OpenKey(SettingsKey(key), true)) << key;
  reg.WriteBool("Boolean", value);
}

}  // namespace kv::test
