/*
 * Remembers what each overridden variable held before, so that the environment for started
 * programs is the live one with those overrides undone.
 */
#include "platform/own_environment.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "platform/errors.h"

extern char** environ;

namespace kv {
namespace {

// Also keeps setenv here from moving the environ array while EnvironmentForPrograms walks it.
std::mutex guard;
// Each variable set for the launcher alone, with the value it came with.
std::map<std::string, std::optional<std::string>>& Originals() {
  static std::map<std::string, std::optional<std::string>> originals;
  return originals;
}

}  // namespace

void SetForLauncherOnly(const std::string& name, const std::string& value) {
  const std::lock_guard lock(guard);
  // Only the first call records: with X at 1, setting 2 and then 3 still leaves 1 here.
  if (!Originals().contains(name)) {
    const char* before = std::getenv(name.c_str());
    Originals()[name] = before ? std::optional<std::string>(before) : std::nullopt;
  }
  if (::setenv(name.c_str(), value.c_str(), 1) != 0)
    throw Exception("the environment variable " + name + " cannot be set");
}

std::vector<std::string> EnvironmentForPrograms() {
  const std::lock_guard lock(guard);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (!Originals().contains(entry.substr(0, entry.find('=')))) env.push_back(entry);
  }
  // A name held with nullopt was unset before, so it stays out.
  for (const auto& [name, before] : Originals())
    if (before) env.push_back(name + "=" + *before);
  return env;
}

}  // namespace kv
