#include "game/realmlist.h"

#include "platform/files.h"
#include "platform/paths.h"

namespace kv {

namespace {

// A typed host path ("/games/wow") also splits at the slash.
bool IsSeparator(char c, bool hostPath) { return c == '\\' || (hostPath && c == '/'); }

}  // namespace

AnsiString RealmlistLine(const AnsiString& host) { return "set realmlist " + host; }

AnsiString JoinPath(const AnsiString& folder, const AnsiString& name) {
  if (folder.empty()) return name;
  const bool hostPath = IsHostPath(folder);
  if (IsSeparator(folder.back(), hostPath)) return folder + name;
  // A host path keeps its own separator: a backslash would be part of a Linux file name.
  return folder + (hostPath ? '/' : '\\') + name;
}

AnsiString ExeFolder(const AnsiString& file) {
  const bool hostPath = IsHostPath(file);
  std::size_t end = file.size();  // one past the last separator or colon
  while (end > 0 && !IsSeparator(file[end - 1], hostPath) && file[end - 1] != ':') --end;
  if (end == 0) return {};
  // Drop the final separator unless it follows a drive colon or another separator (or
  // begins the path), so that D:\ and \ keep theirs.
  if (end > 1 && IsSeparator(file[end - 1], hostPath) && !IsSeparator(file[end - 2], hostPath) &&
      file[end - 2] != ':')
    --end;
  return file.substr(0, end);
}

void WriteRealmlistFiles(const AnsiString& folder, const AnsiString& host) {
  const AnsiString line = RealmlistLine(host);
  WriteWholeFile(JoinPath(folder, "realmlist.wtf"), line);
  WriteWholeFile(JoinPath(folder, "WoW473519.wtf"), line);
}

}  // namespace kv
