#pragma once
// A damaged per-user store file kept under a new name (store_set_aside_linux.cpp, on
// StoreFile's behalf), and what the user is told about it.
#include "platform/text.h"

namespace kv {

// What the user is to be told about the store (its damaged file set aside), once: the text
// is handed out by the first call after the event and then forgotten. Empty when nothing.
AnsiString TakeStoreNotice();

}  // namespace kv
