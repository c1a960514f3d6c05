#pragma once
// Seeds the store (the private user.reg) before a window reads it.

namespace kv::test {

// A dialog option as the settings dialog stores it: the value "Boolean" under the
// control's key. Fails the running test when the key cannot be opened.
void PutFlag(const char* key, bool value);

}  // namespace kv::test
