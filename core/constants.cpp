/*
 * Builds registry paths; SettingsKey relies on the root's trailing backslash.
 */
#include "core/constants.h"

namespace kv {

AnsiString SettingsRoot() { return "\\Software\\quillbyte\\Kelvarra client pack\\"; }

AnsiString SettingsKey(const char* utf8Name) { return SettingsRoot() + A(utf8Name); }

}  // namespace kv
