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

  // Another value while the guard lives; the old one still comes back at its end.
  void Set(const std::optional<std::string>& value) const;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace kv::test
