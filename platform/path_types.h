#pragma once
// The two kinds of path the launcher handles, as types of their own so that one cannot be
// passed where the other is meant (paths.h maps between them):
// - WinPath: a path of the logic, in cp1250, as the Windows program would name the file
//   ("C:\Games\WoW\realmlist.wtf"), or a host path the user typed ("/games/wow");
// - HostPath: a Linux file name, UTF-8, as the system calls take it.
#include <string>
#include <string_view>
#include <utility>

#include "platform/text.h"

namespace kv {

class WinPath {
 public:
  WinPath() = default;
  explicit WinPath(AnsiString text) : text_(std::move(text)) {}
  const AnsiString& text() const { return text_; }
  bool empty() const { return text_.empty(); }
  // A host path typed by the user rather than a Windows one.
  bool IsHost() const { return !text_.empty() && text_[0] == '/'; }
  // Whether `c` separates components: the backslash, and in a host path the slash too.
  bool IsSeparator(char c) const { return c == '\\' || (IsHost() && c == '/'); }
  friend bool operator==(const WinPath&, const WinPath&) = default;

 private:
  AnsiString text_;
};

// Folder and name with exactly one separator; an empty folder gives the bare name. A host
// path keeps its own separator: a backslash would be part of a Linux file name.
inline WinPath operator/(const WinPath& folder, std::string_view name) {
  const AnsiString& f = folder.text();
  if (f.empty()) return WinPath(AnsiString(name));
  if (folder.IsSeparator(f.back())) return WinPath(f + AnsiString(name));
  return WinPath(f + (folder.IsHost() ? '/' : '\\') + AnsiString(name));
}

// The bytes put after the path as they stand, with no separator added or taken away.
inline WinPath operator+(const WinPath& path, std::string_view suffix) {
  return WinPath(path.text() + AnsiString(suffix));
}

class HostPath {
 public:
  HostPath() = default;
  explicit HostPath(std::string utf8) : path_(std::move(utf8)) {}
  const std::string& str() const { return path_; }
  const char* c_str() const { return path_.c_str(); }
  bool empty() const { return path_.empty(); }
  friend bool operator==(const HostPath&, const HostPath&) = default;

 private:
  std::string path_;
};

// The folder, a slash and the rest, whatever either ends or begins with.
inline HostPath operator/(const HostPath& folder, std::string_view rest) {
  return HostPath(folder.str() + '/' + std::string(rest));
}

}  // namespace kv
