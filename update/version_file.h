#pragma once
#include "platform/path_types.h"
#include "platform/text.h"

namespace kv {

// Assigns every line of the file to `value` in turn; a file with no line leaves it as it
// was. IoError when the file cannot be opened or read.
void ReadLastLine(const WinPath& path, AnsiString& value);

// Ordinal byte order: <0, 0, >0.
int CompareVersionText(const AnsiString& a, const AnsiString& b);

}  // namespace kv
