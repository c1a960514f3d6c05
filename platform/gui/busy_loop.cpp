#include "platform/gui/busy_loop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/gui/application.h"
#include "platform/gui/termination_watch.h"
#include "platform/log.h"

namespace kv {
namespace {

constexpr int kPollMilliseconds = 100;
// How long a program that exits meanwhile waits for the cancelled work to clean up.
constexpr int kExitWaitMilliseconds = 5000;

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
  }
}

// Whether input may reach `target` meanwhile: the menus (the menu bar and its menus, the
// tray's menu and the X tray icon that opens it), so that "Konec" can be chosen, while the
// guard drops (or, for short work, defers) every other command they lead to; and of all
// shortcuts only a close command's, unless commands are deferred.
bool MayReach(QObject* target, QEvent::Type type, bool deferCommands) {
  // Asks the focus widget whether it takes the key before any shortcut; it runs nothing.
  if (type == QEvent::ShortcutOverride) return true;
  // A shortcut's command is deferred by the guard when the work is short.
  if (type == QEvent::Shortcut) return deferCommands || Application::IsCloseCommand(target);
  // A window hands its input on to one of its widgets, where it is decided.
  if (target->isWindowType()) return true;
  for (auto* w = qobject_cast<QWidget*>(target); w; w = w->parentWidget())
    if (qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w) || w->inherits("QSystemTrayIconSys"))
      return true;
  return false;
}

// What the desktop asked meanwhile; a later request of higher rank wins.
enum class Request { None, CloseMain, SessionQuit, Signal };

// Drops all input but that for the menus, and takes the main window's close request and the
// session manager's quit as requests instead of carrying them out.
class Restriction : public QObject {
 public:
  Restriction(QWidget& main, bool deferCommands, std::function<void(Request)> note)
      : main_(main), deferCommands_(deferCommands), note_(std::move(note)) {
    qApp->installEventFilter(this);
  }
  ~Restriction() override { qApp->removeEventFilter(this); }
  Restriction(const Restriction&) = delete;
  Restriction& operator=(const Restriction&) = delete;

  bool eventFilter(QObject* target, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (IsInput(type)) return !MayReach(target, type, deferCommands_);
    // The desktop's close reaches the native window first; nothing of the program but "Konec"
    // closes the main window meanwhile, so every close of it is a close request.
    if (type == QEvent::Close && (target == main_.windowHandle() || target == &main_)) {
      event->ignore();
      note_(Request::CloseMain);
      return true;
    }
    if (type == QEvent::Quit && target == qApp) {
      event->ignore();
      note_(Request::SessionQuit);
      return true;
    }
    return false;
  }

 private:
  QWidget& main_;
  bool deferCommands_;
  std::function<void(Request)> note_;
};

// The work under way, for a program that calls exit() meanwhile (Qt does when the display
// is lost): its cancel is called and it gets a moment to clean up.
struct RunningWork {
  std::mutex mutex;
  const BusyWork* work = nullptr;
  QThread* thread = nullptr;
};

RunningWork& Running() {
  static auto* running = new RunningWork;  // never destroyed: the exit handler uses it
  return *running;
}

void CancelAtExit() {
  RunningWork& running = Running();
  std::lock_guard lock(running.mutex);
  if (!running.thread) return;
  log::Info("busy", "the program is ending: the work under way is cancelled");
  running.work->cancel();
  running.thread->wait(QDeadlineTimer(kExitWaitMilliseconds));
}

class RunningScope {
 public:
  RunningScope(const BusyWork& work, QThread& thread) {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(&CancelAtExit); });
    RunningWork& running = Running();
    std::lock_guard lock(running.mutex);
    running.work = &work;
    running.thread = &thread;
  }
  ~RunningScope() {
    RunningWork& running = Running();
    std::lock_guard lock(running.mutex);
    running.work = nullptr;
    running.thread = nullptr;
  }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;
};

// The work under the restricted loop, and what the desktop asked meanwhile.
struct Outcome {
  Request request = Request::None;
  int signal = 0;
  std::exception_ptr failure;
};

Outcome RunRestricted(QWidget& mainWindow, const BusyWork& work) {
  const Application::BusyScope busy = Application::Instance().EnterBusy(work.deferCommands);
  QEventLoop loop;
  Outcome outcome;
  const auto note = [&](Request r) {
    if (outcome.request == Request::None) {
      log::Info("busy", r == Request::CloseMain ? "the desktop asked to close the window: the "
                                                  "work under way is cancelled"
                                                : "the session is ending: the work under way is "
                                                  "cancelled");
      work.cancel();
    }
    if (r > outcome.request) outcome.request = r;
  };
  const Restriction restriction(mainWindow, work.deferCommands, note);
  TerminationWatch termination;
  QObject::connect(&termination, &TerminationWatch::Ended, &loop, [&] { note(Request::Signal); });

  std::atomic<bool> done{false};
  const std::unique_ptr<QThread> thread(QThread::create([&] {
    try {
      work.run();
    } catch (...) {
      outcome.failure = std::current_exception();
    }
    done = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  }));
  QTimer poll;
  poll.setInterval(kPollMilliseconds);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (work.poll) work.poll();
  });
  const RunningScope running(work, *thread);
  thread->start();
  poll.start();
  // The loop also ends when the application is told to quit; the work is waited for. After
  // exit() every exec() returns at once, so the events are then taken here as they come.
  while (!done) {
    loop.exec();
    if (!done) loop.processEvents(QEventLoop::WaitForMoreEvents);
  }
  poll.stop();
  thread->wait();
  outcome.signal = termination.Caught();
  return outcome;
}

}  // namespace

bool RunBusy(QWidget& mainWindow, const BusyWork& work) {
  const Outcome outcome = RunRestricted(mainWindow, work);
  // What the desktop asked is carried out now that the work has cleaned up, at once and with
  // the guard open again, as it would have been without the work: the caller then finds the
  // program ending (a question answers No at once).
  switch (outcome.request) {
    case Request::Signal: TerminationWatch::EndBy(outcome.signal);
    case Request::SessionQuit: {
      QEvent quit(QEvent::Quit);
      QCoreApplication::sendEvent(qApp, &quit);
      break;
    }
    case Request::CloseMain: mainWindow.close(); break;
    case Request::None: break;
  }
  if (outcome.failure) std::rethrow_exception(outcome.failure);
  return outcome.request != Request::None;
}

}  // namespace kv
