/*
 * Copies the old value, if there is one, before Set changes it, so the destructor restores an
 * unset variable as unset and an empty one as empty.
 */
#include "tests/support/env_var.h"

#include <cstdlib>
#include <utility>

namespace kv::test {

EnvVar::EnvVar(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  Set(value);
}

EnvVar::~EnvVar() { Set(old_); }

void EnvVar::Set(const std::optional<std::string>& value) const {
  if (value)
    setenv(name_.c_str(), value->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

}  // namespace kv::test
