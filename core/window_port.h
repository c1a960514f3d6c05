#pragma once
// What the logic needs of the main window. ui/ implements it on Qt; tests fake it.
#include <functional>

#include "platform/text.h"

namespace kv {

class MainWindowPort {
 public:
  virtual ~MainWindowPort() = default;

  // Status line Label1.
  virtual void SetStatus(const AnsiString& text) = 0;
  virtual AnsiString Status() const = 0;

  // ProgressBar1.
  virtual void SetProgressMin(int value) = 0;
  virtual void SetProgressMax(int value) = 0;
  virtual void SetProgressPosition(int value) = 0;
  virtual int ProgressMin() const = 0;
  virtual int ProgressMax() const = 0;
  virtual int ProgressPosition() const = 0;

  // Confirmation box with Yes and No: true only for Yes. Once the main window has been told
  // to close it answers No at once.
  virtual bool Confirm(const AnsiString& question) = 0;
  // Plain message box with one OK button.
  virtual void ShowMessage(const AnsiString& text) = 0;

  // Closes the main window (its close handler runs; the program then ends).
  virtual void CloseMain() = 0;
  // Lets the application process pending window messages.
  virtual void ProcessMessages() = 0;
  // Runs `work` on another thread and returns once it has ended. Meanwhile the window is
  // painted, `poll` runs on this thread a few times a second, and no command of the launcher
  // runs. A close request from the desktop, or the session's end, calls `cancel` at once
  // (from this thread; `work` should then end soon) and is carried out once `work` has ended,
  // before this returns. True when that happened, or when the window was closing already and
  // `work` did not run: the caller then stops.
  virtual bool RunKeepingWindowAlive(const std::function<void()>& work,
                                     const std::function<void()>& cancel,
                                     const std::function<void()>& poll) = 0;
  // The same for short work (a version file, a signature): a command that comes meanwhile
  // runs once `work` has ended, as after work that blocked the window, instead of being
  // dropped; a close request is carried out at once as above.
  virtual bool RunBrieflyKeepingWindowAlive(const std::function<void()>& work,
                                            const std::function<void()>& cancel) {
    return RunKeepingWindowAlive(work, cancel, {});
  }

  // Placement and skin, set while the settings load.
  virtual void SetTop(int value) = 0;
  virtual void SetLeft(int value) = 0;
  virtual void SetHeight(int value) = 0;
  virtual void SetWidth(int value) = 0;
  virtual void SetMaximized(bool maximized) = 0;
  virtual void SetSkinFile(const AnsiString& file) = 0;
  virtual void SetSkinActive(bool active) = 0;
};

// The main window's bounds as the close handler stores them.
struct WindowPlacement {
  int Top = 0;
  int Left = 0;
  int Height = 0;
  int Width = 0;
  bool Maximized = false;
};

}  // namespace kv
