#include "game/realmlist.h"

#include "platform/files/files.h"

namespace kv {

AnsiString RealmlistLine(const AnsiString& host) { return "set realmlist " + host; }

WinPath ExeFolder(const WinPath& path) {
  // A typed host path ("/games/wow") also splits at the slash.
  const AnsiString& file = path.text();
  std::size_t end = file.size();  // one past the last separator or colon
  while (end > 0 && !path.IsSeparator(file[end - 1]) && file[end - 1] != ':') --end;
  if (end == 0) return {};
  // Drop the final separator unless it follows a drive colon or another separator (or
  // begins the path), so that D:\ and \ keep theirs.
  if (end > 1 && path.IsSeparator(file[end - 1]) && !path.IsSeparator(file[end - 2]) &&
      file[end - 2] != ':')
    --end;
  return WinPath(file.substr(0, end));
}

void WriteRealmlistFiles(const WinPath& folder, const AnsiString& host) {
  const AnsiString line = RealmlistLine(host);
  WriteWholeFile(folder / "realmlist.wtf", line);
  WriteWholeFile(folder / "WoW473519.wtf", line);
}

}  // namespace kv
