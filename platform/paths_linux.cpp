#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/errors.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool Exists(const std::string& hostPath) {
  struct stat st;
  return lstat(hostPath.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` ignoring case, as Wine looks it up: the
// first match in the folder's order. Names that do not fit the code page never match.
std::string FindIgnoringCase(const std::string& folder, const AnsiString& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!dir) return {};
  while (const dirent* e = readdir(dir.get())) {
    const std::string entry = e->d_name;
    const AnsiString ansi = FromUtf8(Utf8String(entry));
    if (ToUtf8(ansi).str() == entry && SameText1250(ansi, name)) return entry;
  }
  return {};
}

// Appends the components of `rest` (separated by either slash) to `base`, each existing
// one under its name on disk. Once a component is missing the rest keep their case.
std::string AppendComponents(std::string base, std::string_view rest) {
  bool lookUp = true;
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    const AnsiString name(rest.substr(i, j - i));
    if (!name.empty()) {
      std::string host = ToUtf8(name).str();
      const std::string folder = base;
      if (!base.empty() && base.back() != '/') base += '/';
      if (lookUp && name != "." && name != ".." && !Exists(base + host)) {
        const std::string found = FindIgnoringCase(folder, name);
        if (found.empty())
          lookUp = false;
        else
          host = found;
      }
      base += host;
    }
    i = j + 1;
  }
  if (!rest.empty() && IsSeparator(rest.back()) && !base.empty() && base.back() != '/') base += '/';
  return base;
}

// The part of a rooted Windows path after its root with "." and ".." taken out the way
// Windows and Wine do, by the text alone: ".." above the root stays at the root.
std::string CollapseDots(std::string_view rest) {
  std::vector<std::string_view> kept;
  bool folder = !rest.empty() && IsSeparator(rest.back());
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    const std::string_view name = rest.substr(i, j - i);
    if (name == "..") {
      if (!kept.empty()) kept.pop_back();
      folder = true;
    } else if (name == ".") {
      folder = true;
    } else if (!name.empty()) {
      kept.push_back(name);
      folder = j < rest.size();
    }
    i = j + 1;
  }
  std::string out;
  for (std::string_view name : kept) {
    out += '\\';
    out += name;
  }
  if (folder || out.empty()) out += '\\';
  return out;
}

std::string Canonical(const std::string& hostPath) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::path(hostPath), ec);
  if (ec) return {};
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The folder a drive letter stands for, or empty when the drive is not mapped.
std::string DriveRoot(char letter) {
  const std::string device = WinePrefix().str() + "/dosdevices/" + letter + ':';
  std::error_code ec;
  const fs::path root = fs::canonical(device, ec);
  if (ec || !fs::is_directory(root, ec)) return {};
  return root.string();
}

}  // namespace

HostPath ToHostPath(const WinPath& windowsPath) {
  const AnsiString& p = windowsPath.text();
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    const char letter = static_cast<char>(p[0] | 0x20);
    // The drive's own folder, so that host paths read plainly ("/etc", not ".../z:/etc").
    const std::string root = DriveRoot(letter);
    if (root.empty())
      throw IoError(3, "cannot map " + ToUtf8(p).str() + ": drive " + p.substr(0, 2) +
                           " has no folder in " + (WinePrefix() / "dosdevices").str());
    // "C:name" is taken from the drive's root: the launcher keeps no per-drive folder.
    return HostPath(AppendComponents(root, CollapseDots(std::string_view(p).substr(2))));
  }
  if (!p.empty() && IsSeparator(p[0])) return HostPath(AppendComponents("/", CollapseDots(p)));
  return HostPath(AppendComponents("", p));
}

WinPath ToWinPath(const HostPath& host) {
  const std::string& hostPath = host.str();
  if (hostPath.empty()) return {};
  std::string absolute = hostPath;
  if (absolute[0] != '/') {
    std::error_code ec;
    absolute = (fs::current_path(ec) / hostPath).string();
    if (ec) return {};
  }
  const std::string path = Canonical(absolute);
  if (path.empty()) return {};

  char bestLetter = 0;
  std::size_t bestLength = 0;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string root = DriveRoot(letter);
    if (root.empty()) continue;
    const bool covers = root == "/" || (path.compare(0, root.size(), root) == 0 &&
                                        (path.size() == root.size() || path[root.size()] == '/'));
    const std::size_t length = root == "/" ? 0 : root.size();
    if (covers && (bestLetter == 0 || length > bestLength)) {
      bestLetter = letter;
      bestLength = length;
    }
  }
  if (bestLetter == 0) return {};

  std::string rest = path.substr(bestLength);
  for (char& c : rest)
    if (c == '/') c = '\\';
  if (rest.empty() || rest[0] != '\\') rest.insert(rest.begin(), '\\');
  if (hostPath.back() == '/' && rest.back() != '\\') rest += '\\';
  return WinPath(AnsiString(1, static_cast<char>(bestLetter - 0x20)) + ':' +
                 FromUtf8(Utf8String(rest)));
}

HostPath ProgramFile() {
  std::error_code ec;
  const std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
  return ec ? HostPath() : HostPath(exe);
}

WinPath ProgramPath() {
  const HostPath exe = ProgramFile();
  if (exe.empty()) return {};
  WinPath windows = ToWinPath(exe);
  return windows.empty() ? WinPath(FromUtf8(Utf8String(exe.str()))) : windows;
}

}  // namespace kv
