#pragma once
// A program first on PATH that records every start as one line
// "<current directory>|<arg>|<arg>...", so a test sees what the launcher started and
// from where. The launcher starts programs detached: the waits poll the record, bounded.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/env_var.h"

namespace kv::test {

class ProgramStandIn {
 public:
  // The program `name` goes to `root`/bin, its record to `root`/<name>-starts.log.
  ProgramStandIn(const std::filesystem::path& root, const std::string& name);
  ProgramStandIn(const ProgramStandIn&) = delete;
  ProgramStandIn& operator=(const ProgramStandIn&) = delete;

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
};

// `wine`, with WINE unset so that it is the one started.
class WineStandIn : public ProgramStandIn {
 public:
  explicit WineStandIn(const std::filesystem::path& root)
      : ProgramStandIn(root, "wine"), wine_("WINE", std::nullopt) {}

 private:
  EnvVar wine_;
};

// The desktop's opener, xdg-open.
class OpenerStandIn : public ProgramStandIn {
 public:
  explicit OpenerStandIn(const std::filesystem::path& root) : ProgramStandIn(root, "xdg-open") {}
};

}  // namespace kv::test
