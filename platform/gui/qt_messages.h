#pragma once
// Qt's own messages (the platform plugin, the web engine, Qt's warnings) go into the
// launcher's log (platform/log.h), which writes them to standard error as before and to the
// log file, each line with its category.

namespace kv {

// Installs the handler; first thing in main(), before Qt says anything.
void InstallQtMessageLog();

}  // namespace kv
