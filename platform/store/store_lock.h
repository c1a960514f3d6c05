#pragma once
// The per-user store's lock: one writer at a time across every launcher of the user. A writer
// holds it from reading the file to replacing it, so no value of another launcher is lost.
#include <stdexcept>
#include <string>

#include "platform/unique_fd.h"

namespace kv::store {

// A store file that could not be changed: its folder, lock, reading or replacement failed.
class WriteFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The lock of the store file `path` (the file "<path>.lock" beside it), held while the object
// lives; waits for another holder. Throws WriteFailed.
class StoreLock {
 public:
  explicit StoreLock(const std::string& path);

 private:
  UniqueFd fd_;  // closing it releases the lock
};

}  // namespace kv::store
