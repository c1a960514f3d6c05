#pragma once
// The application object: the main form, the switch that keeps it hidden at start, the
// default error box, the record of the active form (which decides when a form's activation
// handler runs), process-messages and the program's end.
#include <QObject>
#include <exception>
#include <functional>
#include <vector>

#include "platform/gui/active_form_record.h"
#include "platform/gui/form.h"

class QAction;
class QWindow;

namespace kv {

class Application : public QObject {
  Q_OBJECT
 public:
  static Application& Instance();

  // Title of error boxes.
  void SetTitle(const QString& title) { title_ = title; }
  const QString& Title() const { return title_; }

  // The first form registered becomes the main form.
  void RegisterForm(TForm* form);
  TForm* MainForm() const { return mainForm_; }

  // When off, Run() does not show the main form.
  bool ShowMainForm = true;

  // Shows the main form (unless switched off) and runs the message loop until the end.
  int Run();

  // The default error handler: the message in a box with the title, an error icon and OK.
  // The program goes on.
  void HandleException(const std::exception& error);
  // Runs a handler; an exception it raises goes to the default error box. While the program
  // is busy (below) it runs nothing.
  void Guard(const std::function<void()>& handler);
  // The same for a handler that only closes the main form ("Konec"), which also runs while
  // the program is busy: the close is then a close request like the desktop's.
  void GuardClose(const std::function<void()>& handler);
  // Marks such a command: while the program is busy its menu item and shortcut still act.
  static void MarkCloseCommand(QAction* action);
  static bool IsCloseCommand(const QObject* object);

  // Held while work that must not be re-entered runs under a restricted loop (an installer
  // download, platform/gui/busy_loop.h): every handler run through the guard, so every
  // command, tray click, second-start request and activation handler, is dropped meanwhile.
  // With `deferCommands` (short work) a handler that comes meanwhile is not dropped but run
  // once the last scope has ended, unless the program is ending by then.
  class BusyScope {
   public:
    BusyScope(Application& app, bool deferCommands) : app_(app), defers_(deferCommands) {
      ++app_.busy_;
      if (defers_) ++app_.deferring_;
    }
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    Application& app_;
    bool defers_;
  };
  [[nodiscard]] BusyScope EnterBusy(bool deferCommands = false) {
    return BusyScope(*this, deferCommands);
  }
  bool Busy() const { return busy_ > 0; }

  // Set once the main form has been closed: the program is ending.
  bool Terminated() const { return terminated_; }
  void Terminate();

  void ProcessMessages();
  // The whole application minimised, as the window's minimise button does.
  void Minimize();
  void Restore();
  void BringToFront();

  // The record of the active form: the form that last had the focus.
  // How many modal loops are running now.
  int ModalLevel() const { return activeForm_.ModalLevel(); }
  // Held by a modal loop (a form shown modally, a message box) while it runs: the record is
  // given back when it ends.
  [[nodiscard]] ActiveFormRecord::ModalLoop EnterModalLoop() {
    return ActiveFormRecord::ModalLoop(activeForm_);
  }
  // The action's shortcut does nothing while a modal loop runs; the action itself (a menu
  // item) still runs.
  void ShortcutIdleWhileModal(QAction* action);

 private:
  Application();
  void OnFocusWindowChanged(QWindow* window);

  QString title_;
  TForm* mainForm_ = nullptr;
  ActiveFormRecord activeForm_;
  bool terminated_ = false;
  int busy_ = 0;
  int deferring_ = 0;
  std::vector<std::function<void()>> deferred_;
};

// Runs a handler under the default error box (Application::Guard).
inline void Guard(const std::function<void()>& handler) { Application::Instance().Guard(handler); }

// The slot for one handler of a window: it runs under the default error box.
template <class Window>
auto Guarded(Window* window, void (Window::*handler)()) {
  return [window, handler] { Guard([window, handler] { (window->*handler)(); }); };
}
// The slot for a handler that only closes the main form (Application::GuardClose).
template <class Window>
auto GuardedClose(Window* window, void (Window::*handler)()) {
  return [window, handler] {
    Application::Instance().GuardClose([window, handler] { (window->*handler)(); });
  };
}

}  // namespace kv
