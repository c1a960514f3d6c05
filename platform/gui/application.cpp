/*
 * Runs handlers through one guard that turns a std::exception into an error box and, while the
 * busy count is above zero, drops or queues the handler instead. Focus changes go to the active
 * form record, and an activation that falls due is posted to the event loop and run through the
 * same guard. Terminate sets a flag that posted handlers check before they run.
 */
#include "platform/gui/application.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "platform/errors.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/form.h"
#include "platform/gui/menu_bar.h"
#include "platform/gui/qt_text.h"

namespace kv {

Application& Application::Instance() {
  static Application* app = new Application();  // lives as long as the QApplication
  return *app;
}

Application::Application() {
  connect(qApp, &QGuiApplication::focusWindowChanged, this, &Application::OnFocusWindowChanged);
  // Before the first window: a description once made for a widget is kept.
  QAccessible::installFactory(&FormAccessible);
  QAccessible::installFactory(&MenuBarAccessible);
}

void Application::RegisterForm(TForm* form) {
  if (!mainForm_) mainForm_ = form;
  activeForm_.AddForm(form);
  // QObject's destructor emits this signal when the TForm part is already gone, so here the
  // pointer may only serve as an address to compare.
  connect(form, &QObject::destroyed, this, [this, form] {
    activeForm_.RemoveForm(form);
    if (mainForm_ == form) mainForm_ = nullptr;
  });
}

int Application::Run() {
  if (mainForm_ && ShowMainForm) mainForm_->Show();
  if (terminated_) return 0;
  return QApplication::exec();
}

void Application::HandleException(const std::exception& error) {
  const auto* own = dynamic_cast<const Exception*>(&error);
  ErrorBox(Q(error.what()), own ? own->Cause() : std::string());  // messages of the logic are cp1250
}

void Application::Guard(const std::function<void()>& handler) {
  if (Busy()) {
    // One deferring scope among several nested ones is enough to keep the handler.
    if (deferring_ > 0) deferred_.push_back(handler);
    return;
  }
  GuardClose(handler);
}

Application::BusyScope::~BusyScope() {
  if (defers_) --app_.deferring_;
  // With two scopes open, the first to end leaves the count at 1 and returns; the second brings it
  // to 0 and posts the queue.
  if (--app_.busy_ > 0 || app_.deferred_.empty()) return;
  // Back in the loop the commands run in the order they came, as queued input would have.
  QTimer::singleShot(0, &app_, [app = &app_, handlers = std::exchange(app_.deferred_, {})] {
    // A new scope may have opened before this timer fires; Guard then drops or queues the handlers
    // again.
    for (const auto& handler : handlers)
      if (!app->Terminated()) app->Guard(handler);
  });
}

namespace {
constexpr const char* kCloseCommand = "kvCloseCommand";
}  // namespace

void Application::MarkCloseCommand(QAction* action) { action->setProperty(kCloseCommand, true); }

bool Application::IsCloseCommand(const QObject* object) {
  return object && object->property(kCloseCommand).toBool();
}

void Application::GuardClose(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    HandleException(error);
  }
}

void Application::Terminate() {
  if (terminated_) return;
  // The flag counts at once, while the exit waits for the event loop.
  terminated_ = true;
  // Every loop, nested ones included, returns once control is back in it.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

void Application::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void Application::Minimize() {
  // The minimised bit is added to the others, so a maximised window is still maximised once
  // Restore clears it.
  if (mainForm_) mainForm_->setWindowState(mainForm_->windowState() | Qt::WindowMinimized);
}

void Application::Restore() {
  if (mainForm_ && mainForm_->isMinimized())
    mainForm_->setWindowState(mainForm_->windowState() & ~Qt::WindowMinimized);
}

void Application::BringToFront() {
  if (!mainForm_) return;
  mainForm_->raise();
  mainForm_->activateWindow();
}

namespace {

class IdleWhileModal : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning true swallows the event before the action sees it; a click on the menu item sends
    // no Shortcut event and is unaffected.
    if (event->type() == QEvent::Shortcut && Application::Instance().ModalLevel() > 0) return true;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void Application::ShortcutIdleWhileModal(QAction* action) {
  static auto* filter = new IdleWhileModal(this);
  action->installEventFilter(filter);
}

void Application::OnFocusWindowChanged(QWindow* window) {
  if (terminated_) return;
  TForm* due = activeForm_.FocusMovedTo(window);
  if (!due) return;
  // The handler may open boxes and run downloads: let the focus change finish first.
  QPointer<TForm> target(due);
  // The form can be destroyed or the program end before the timer fires, hence both checks.
  QTimer::singleShot(0, this, [this, target] {
    if (target && !terminated_) Guard([&] { target->FormActivate(); });
  });
}

}  // namespace kv
