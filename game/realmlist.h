#pragma once
// The realmlist files: "realmlist.wtf" then "WoW473519.wtf", each holding exactly
// "set realmlist <host>" with no line break.
#include "platform/text.h"

namespace kv {

AnsiString RealmlistLine(const AnsiString& host);
// Folder and name with exactly one separator; an empty folder gives the bare name.
AnsiString JoinPath(const AnsiString& folder, const AnsiString& name);
// The folder of an executable path: C:\Games\WoW\wow.exe -> C:\Games\WoW, D:\wow.exe -> D:\,
// wow.exe -> "".
AnsiString ExeFolder(const AnsiString& file);
// Writes both files, in order, each replaced atomically. IoError on failure.
void WriteRealmlistFiles(const AnsiString& folder, const AnsiString& host);

}  // namespace kv
