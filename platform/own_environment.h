#pragma once
// Variables the launcher sets for itself alone (how Qt and its web engine draw and run): the
// programs it starts (the game, installers, the desktop's handlers) get the environment the
// launcher was started with, so a Qt program opened through xdg-open still has its GL.
#include <string>
#include <vector>

namespace kv {

// Sets `name` to `value` in this process; programs started later get the value it had
// before the first such call, or none.
void SetForLauncherOnly(const std::string& name, const std::string& value);

// This process's environment ("NAME=value" entries) as a started program is to get it.
std::vector<std::string> EnvironmentForPrograms();

}  // namespace kv
