#pragma once
// The loop the GUI thread runs while work that must not be re-entered (an installer
// download) runs on another thread: the windows are painted, and nothing of the program
// runs, but the desktop can still end the program's use of it.
#include <functional>

class QWidget;

namespace kv {

struct BusyWork {
  std::function<void()> run;     // on a worker thread
  std::function<void()> cancel;  // here, when the desktop asks to close: `run` should end soon
  std::function<void()> poll;    // here, a few times a second while `run` runs
  // Short work: the commands (menu items, shortcuts) that come meanwhile run once it has
  // ended instead of being dropped.
  bool deferCommands = false;
};

// Runs `work` and returns once it has ended; an exception it raised is raised here. Until
// then input reaches only the menus (no shortcut but a close command's, no dialog button
// acts) and the application's guard runs no handler but a close command's ("Konec",
// Application::GuardClose). What the player and the desktop ask meanwhile:
// - the close of `mainWindow` (its close button, the window manager's close key, "Konec" from
//   a menu, the tray's menu or Ctrl+F4): `cancel`, and once `run` has ended, before this
//   returns, the window is closed as usual;
// - the close of a dialog: the dialog closes, so that a modal one no longer keeps the main
//   window from being closed (none of its handlers runs);
// - the session's end: `cancel`, and once `run` has ended the program goes on ending as it
//   would have: a termination signal ends it by that signal; a session manager's quit is
//   delivered before this returns; a lost display (Qt then calls exit) ends it once `run`
//   has ended.
// True when `cancel` was called: the program is ending, and the caller stops what it was
// doing.
bool RunBusy(QWidget& mainWindow, const BusyWork& work);

}  // namespace kv
