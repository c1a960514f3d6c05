/*
 * Puts a shell script ahead of the real program on PATH and reads back the log it appends to. The
 * constructor writes the script, Starts reads the whole log anew, and both waits repeat that read
 * through PollStarts until their condition holds or the time runs out.
 */
#include "tests/support/wine_standin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "tests/support/test_env.h"

namespace kv::test {

namespace {

std::string PathWith(const std::filesystem::path& bin) {
  const char* path = std::getenv("PATH");
  return bin.string() + ":" + (path ? path : "");
}

// The starts once `done` holds for them, or the last ones seen after 20 s.
std::vector<std::string> PollStarts(
    const ProgramStandIn& wine, const std::function<bool(const std::vector<std::string>&)>& done) {
  std::vector<std::string> starts;
  PollUntil(
      [&] {
        starts = wine.Starts();
        return done(starts);
      },
      std::chrono::seconds(20));
  return starts;
}

}  // namespace

// bin_ is declared before path_, so it is already set when PathWith reads it.
ProgramStandIn::ProgramStandIn(const std::filesystem::path& root, const std::string& name)
    : bin_(root / "bin"), log_(root / (name + "-starts.log")), path_("PATH", PathWith(bin_)) {
  // One printf per start: a line is appended whole.
  WriteProgram(bin_ / name,
               "#!/bin/sh\n"
               "line=\"$PWD\"\n"
               "for a in \"$@\"; do line=\"$line|$a\"; done\n"
               "printf '%s\\n' \"$line\" >> '" +
                   log_.string() + "'\n");
}

void ProgramStandIn::Clear() const { std::filesystem::remove(log_); }

std::vector<std::string> ProgramStandIn::Starts() const {
  // A log that does not exist yet, or that Clear removed, reads as no starts.
  std::vector<std::string> lines;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> ProgramStandIn::WaitForStarts(std::size_t count) const {
  return PollStarts(*this, [count](const auto& starts) { return starts.size() >= count; });
}

std::vector<std::string> ProgramStandIn::WaitForStart(const std::string& lastArg) const {
  // The leading "|" makes the whole argument count: "kv.exe" does not match a line ending in
  // "|old-kv.exe".
  const auto started = [&lastArg](const std::vector<std::string>& starts) {
    return std::any_of(starts.begin(), starts.end(),
                       [&](const std::string& line) { return line.ends_with("|" + lastArg); });
  };
  std::vector<std::string> starts = PollStarts(*this, started);
  // PollStarts does not tell whether it timed out, so the condition is tested again.
  if (!started(starts)) ADD_FAILURE() << "no start of " << lastArg << " recorded";
  return starts;
}

std::string ProgramStandIn::Start(const std::filesystem::path& cwd,
                                  const std::vector<std::string>& args) {
  // Same layout as the script's: cwd /w with a and b gives "/w|a|b".
  std::string line = cwd.string();
  for (const std::string& arg : args) line += "|" + arg;
  return line;
}

}  // namespace kv::test
