// The main window kept alive while work runs on another thread (an installer download): no
// command runs meanwhile, however it arrives, and what the desktop asks (a session's end)
// cancels the work and is carried out once it has ended. The desktop's close, which ends the
// main window for good, is tested apart (test_busy_loop_close.cpp).
#include <time.h>

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gui/busy_loop.h"
#include "tests/gui/busy_loop_fixture.h"
#include "update/download_progress.h"

namespace kv::test {
namespace {

// Eats the quit events posted to the application and counts them.
struct QuitCatcher : QObject {
  int quits = 0;
  bool eventFilter(QObject* target, QEvent* event) override {
    if (target != qApp || event->type() != QEvent::Quit) return false;
    ++quits;
    return true;
  }
};

TEST_F(BusyLoop, NoCommandRunsHoweverItArrives) {
  Main->SetStatus("unchanged");
  ShowDownloadStarted(*Main);
  Form2->Show();  // About, from the tray, without blocking
  bool cancelled = false;
  bool guarded = false;
  const bool closing = WhileBusy(
      [&] {
        // The keys of "Nápověda" and "Nastavení", the commands of a menu opened meanwhile (it
        // opens, so that "Konec" can be chosen) and of the tray's menu, the tray's double
        // click, the web view's progress, and any handler run through the application's guard.
        QTest::keyClick(Main, Qt::Key_F1);
        QTest::keyClick(Main, Qt::Key_F2);
        QTest::mouseClick(Main->MainMenu1, Qt::LeftButton, {},
                          Main->MainMenu1->actionGeometry(Main->Menu1->menuAction()).center());
        EXPECT_TRUE(QTest::qWaitFor([] { return Main->Menu1->isVisible(); }, 5000));
        Main->Nastaven1->trigger();
        Main->Npovda1->trigger();
        Main->Menu1->hide();
        for (QAction* action : Main->PopupMenu2->actions())
          if (!Application::IsCloseCommand(action) && action->text() != "Konec") action->trigger();
        emit Main->CoolTrayIcon1->DblClick();
        emit Main->WebBrowser1->DownloadComplete();
        Guard([&] { guarded = true; });
        // The desktop closes a dialog: it closes, and the work goes on.
        Form2->windowHandle()->close();
        EXPECT_FALSE(Form2->isVisible());
      },
      &cancelled);
  EXPECT_FALSE(closing);
  EXPECT_FALSE(cancelled);
  EXPECT_FALSE(guarded);
  EXPECT_TRUE(answerer.calls.empty());
  EXPECT_TRUE(Main->isVisible());
  EXPECT_FALSE(Application::Instance().Terminated());
  EXPECT_EQ(Main->ProgressPosition(), 15);
  EXPECT_EQ(Main->Status(), "unchanged");

  // Afterwards the handlers run again.
  Settle();
  Guard([&] { guarded = true; });
  EXPECT_TRUE(guarded);
  EXPECT_FALSE(Application::Instance().Busy());
}

// During short work (a version file) a command is not lost: it runs once the work has ended,
// in the order the commands came, as it would after work that blocked the window.
TEST_F(BusyLoop, CommandsThatComeDuringShortWorkRunOnceItHasEnded) {
  std::vector<int> ran;
  bool duringWork = true;
  std::atomic<bool> released{false};
  const bool closing = Main->RunBrieflyKeepingWindowAlive(
      [&] {
        QMetaObject::invokeMethod(qApp, [&] {
          // A click on a menu command and a shortcut's command, as they arrive meanwhile.
          Guard([&] { ran.push_back(duringWork ? -1 : 1); });
          Guard([&] { ran.push_back(duringWork ? -2 : 2); });
          released = true;
        });
        ASSERT_TRUE(PollUntil([&] { return released.load(); }));
      },
      [&] { released = true; });
  duringWork = false;
  EXPECT_FALSE(closing);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, 5000));
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// A window minimised meanwhile stays in the task bar even where it would hide in the tray:
// the tray's commands are idle, and the user must be able to bring it back and close it.
TEST_F(BusyLoop, AWindowMinimisedMeanwhileStaysOutOfTheTray) {
  SetTrayAvailableForTests(true);
  Main->CoolTrayIcon1->MinimizeToTray = true;
  WhileBusy([&] {
    Main->setWindowState(Main->windowState() | Qt::WindowMinimized);
    Settle();
    EXPECT_TRUE(Main->isMinimized());
    EXPECT_TRUE(Main->isVisible());
  });
  EXPECT_TRUE(Main->CoolTrayIcon1->MinimizeToTray);
  Main->Obnovit1Click();
  SetTrayAvailableForTests(std::nullopt);
}

// The session manager's quit (its "die"): the work is cancelled, and the quit is delivered
// once it has ended.
TEST_F(BusyLoop, TheSessionsEndCancelsTheWorkAndIsDeliveredAfter) {
  QuitCatcher catcher;
  qApp->installEventFilter(&catcher);
  EndlessWork work;
  int quitsDuring = -1;
  const bool closing = Main->RunKeepingWindowAlive([&] { work.Run(); }, [&] { work.Cancel(); },
                                                   [&] {
                                                     if (quitsDuring >= 0) return;
                                                     QEvent quit(QEvent::Quit);
                                                     QCoreApplication::sendEvent(qApp, &quit);
                                                     Settle();
                                                     quitsDuring = catcher.quits;
                                                   });
  EXPECT_TRUE(closing);
  EXPECT_TRUE(work.cancelled);
  EXPECT_EQ(quitsDuring, 0);
  EXPECT_EQ(catcher.quits, 1);
  qApp->removeEventFilter(&catcher);
}

// The processor time of the calling thread.
std::chrono::nanoseconds ThreadTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The application told to exit while work runs: the work goes on to its end and the GUI
// thread waits for it taking the events as they come (the poll goes on), not spinning.
// Returns 0 when it did. After exit() every later loop of the process ends at once, so this
// runs in a process of its own.
int ExitWhileBusy() {
  using namespace std::chrono;
  QWidget window;
  window.show();
  constexpr int kPolls = 5;
  std::atomic<int> pollsAfterExit{-1};
  nanoseconds timeAtExit{};
  steady_clock::time_point wallAtExit;
  const auto run = [&] { PollUntil([&] { return pollsAfterExit >= kPolls; }, seconds(10)); };
  const auto poll = [&] {
    if (pollsAfterExit < 0) {
      QCoreApplication::exit(0);
      timeAtExit = ThreadTime();
      wallAtExit = steady_clock::now();
    }
    ++pollsAfterExit;
  };
  const bool cancelled = RunBusy(window, {run, [] {}, poll});
  const auto busy = duration_cast<milliseconds>(ThreadTime() - timeAtExit);
  const auto wall = duration_cast<milliseconds>(steady_clock::now() - wallAtExit);
  std::fprintf(stderr, "polls after exit: %d; the GUI thread ran %lld ms in %lld ms\n",
               pollsAfterExit.load(), static_cast<long long>(busy.count()),
               static_cast<long long>(wall.count()));
  return !cancelled && pollsAfterExit >= kPolls && busy * 2 < wall ? 0 : 1;
}

TEST(BusyLoopAfterExit, WaitsForTheWorkWithoutSpinning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(ExitWhileBusy()), ::testing::ExitedWithCode(0), "polls after exit");
}

}  // namespace
}  // namespace kv::test
