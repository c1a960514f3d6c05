#pragma once
// The windowing system the launcher runs on, chosen before the application object exists: Qt
// ends the program with an abort when it cannot start the one it tries.
//   - The user's own choice (QT_QPA_PLATFORM, or -platform) is taken.
//   - Else X11 where DISPLAY is set, also on a Wayland desktop (XWayland): there placement,
//     raising and the tray behave as the launcher expects.
//   - Else Wayland where WAYLAND_DISPLAY is set.
// Each is first tried (the X display opened, the Wayland socket connected), so that no
// display, a dead one or a missing Qt plugin is said in one line, never an abort.
#include <string>
#include <vector>

namespace kv {

class WindowSystem {
 public:
  // Chooses for the program's arguments; when nothing can be used, says why in the log (and
  // on standard error).
  WindowSystem(int argc, char** argv);

  // False when there is no display to run on: the program should end with 1.
  bool Usable() const { return usable_; }

  // The arguments for the application object: the program's own, with the chosen platform
  // ("-platform xcb") when the launcher chose. Given by argument, not by the environment, so
  // that the programs the launcher starts choose for themselves. They live as long as this
  // object.
  int& Argc() { return argc_; }
  char** Argv() { return argv_.data(); }

 private:
  bool usable_ = false;
  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
  int argc_ = 0;
};

}  // namespace kv
