#pragma once
// The realmlist files: "realmlist.wtf" then "WoW473519.wtf", each holding exactly
// "set realmlist <host>" with no line break.
#include "platform/path_types.h"
#include "platform/text.h"

namespace kv {

AnsiString RealmlistLine(const AnsiString& host);
// The folder of an executable path: C:\Games\WoW\wow.exe -> C:\Games\WoW, D:\wow.exe -> D:\,
// wow.exe -> "".
WinPath ExeFolder(const WinPath& file);
// Writes both files, in order, each replaced atomically. IoError on failure.
void WriteRealmlistFiles(const WinPath& folder, const AnsiString& host);

}  // namespace kv
