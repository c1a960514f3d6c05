#include "platform/desktop/wine_catalog.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/user_dirs.h"
#include "platform/wine_setup.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

// The folders inside `folder`; none when it cannot be read.
std::vector<fs::path> Subfolders(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec)) out.push_back(it->path());
  return out;
}

// A prefix as a launcher keeps it: the folder itself, or its "pfx" (Proton's layout).
void AddPrefix(WineCatalog& found, const fs::path& folder) {
  for (const fs::path& candidate : {folder, folder / "pfx"})
    if (IsWinePrefix(HostPath(candidate.string()))) {
      found.prefixes.emplace_back(candidate.string());
      return;
    }
}

// Every prefix directly in `folder`, and one level further down (a game's folder that
// holds its prefix).
void AddPrefixesIn(WineCatalog& found, const fs::path& folder, int depth = 1) {
  for (const fs::path& sub : Subfolders(folder)) {
    AddPrefix(found, sub);
    if (depth > 0) AddPrefixesIn(found, sub, depth - 1);
  }
}

// The Wine builds of a runners folder: <build>/bin/wine.
void AddBuildsIn(WineCatalog& found, const fs::path& folder) {
  for (const fs::path& build : Subfolders(folder)) {
    const fs::path wine = build / "bin" / "wine";
    if (access(wine.c_str(), X_OK) == 0) found.programs.emplace_back(wine.string());
  }
}

std::string Unquoted(std::string_view value) {
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r' || value.back() == ','))
    value.remove_suffix(1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// The prefixes named in a folder of per-game settings files: Lutris's YAML ("prefix: ..."),
// Heroic's JSON ("winePrefix": "...").
void AddNamedPrefixes(WineCatalog& found, const fs::path& folder, std::string_view key) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::ifstream in(it->path());
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(key);
      if (at == std::string::npos) continue;
      const std::string value = Unquoted(std::string_view(line).substr(at + key.size()));
      if (!value.empty() && value[0] == '/') AddPrefix(found, value);
    }
  }
}

void SortAndDropRepeats(std::vector<HostPath>& paths) {
  std::sort(paths.begin(), paths.end(),
            [](const HostPath& a, const HostPath& b) { return a.str() < b.str(); });
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
}

}  // namespace

WineCatalog FindOtherLaunchersWine() {
  WineCatalog found;
  const fs::path home = HomeFolder().str();
  const fs::path data = XdgDataHome().str();
  const fs::path config = XdgConfigHome().str();
  // Installed from the distribution, and as a Flatpak (its own data and config folders).
  const fs::path lutris[] = {data / "lutris", home / ".var/app/net.lutris.Lutris/data/lutris"};
  const fs::path bottles[] = {data / "bottles",
                              home / ".var/app/com.usebottles.bottles/data/bottles"};
  const fs::path heroic[] = {config / "heroic",
                             home / ".var/app/com.heroicgameslauncher.hgl/config/heroic"};

  // Lutris installs a game, its prefix with it, below ~/Games; Heroic its prefixes in
  // ~/Games/Heroic/Prefixes.
  AddPrefixesIn(found, home / "Games");
  AddPrefixesIn(found, home / "Games/Heroic/Prefixes", 0);
  for (const fs::path& root : lutris) {
    AddBuildsIn(found, root / "runners/wine");
    AddNamedPrefixes(found, root / "games", "prefix:");
  }
  AddNamedPrefixes(found, config / "lutris/games", "prefix:");
  for (const fs::path& root : bottles) {
    AddPrefixesIn(found, root / "bottles", 0);
    AddBuildsIn(found, root / "runners");
  }
  for (const fs::path& root : heroic) {
    AddBuildsIn(found, root / "tools/wine");
    AddNamedPrefixes(found, root / "GamesConfig", "\"winePrefix\":");
  }
  SortAndDropRepeats(found.prefixes);
  SortAndDropRepeats(found.programs);
  return found;
}

}  // namespace kv
