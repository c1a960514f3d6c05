#pragma once
// Sets (or removes) one environment variable for a test and puts the old value back.
#include <optional>
#include <string>

namespace kv::test {

class EnvVar {
 public:
  // std::nullopt removes the variable.
  EnvVar(std::string name, const std::optional<std::string>& value);
  ~EnvVar();
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  void Set(const std::optional<std::string>& value) const;

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace kv::test
