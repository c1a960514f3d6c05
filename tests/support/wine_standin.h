#pragma once
// A `wine` first on PATH (and WINE unset) that records every start as one line
// "<current directory>|<arg>|<arg>...", so a test sees what the launcher started and
// from where. The launcher starts programs detached: the waits poll the record, bounded.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/env_var.h"

namespace kv::test {

class WineStandIn {
 public:
  // The program goes to `root`/bin, its record to `root`/wine-starts.log.
  explicit WineStandIn(const std::filesystem::path& root);
  WineStandIn(const WineStandIn&) = delete;
  WineStandIn& operator=(const WineStandIn&) = delete;

  // Forgets the starts recorded so far.
  void Clear() const;
  // The starts recorded so far.
  std::vector<std::string> Starts() const;
  // The starts once `count` are recorded, or what there is after the bound.
  std::vector<std::string> WaitForStarts(std::size_t count) const;
  // The starts once one has `lastArg` as its last argument; a test failure after the bound.
  std::vector<std::string> WaitForStart(const std::string& lastArg) const;

  // The line a start of `args` from `cwd` records.
  static std::string Start(const std::filesystem::path& cwd, const std::vector<std::string>& args);

 private:
  std::filesystem::path bin_;
  std::filesystem::path log_;
  EnvVar path_;
  EnvVar wine_;
};

}  // namespace kv::test
