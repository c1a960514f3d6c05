// The main window kept alive while work runs on another thread (an installer download): no
// command runs meanwhile, however it arrives, and what the desktop asks (a close, the
// session's end) cancels the work and is carried out once it has ended. The last test closes
// the main window for good.
#include <QEvent>
#include <QWindow>
#include <atomic>
#include <memory>
#include <vector>

#include "core/constants.h"
#include "platform/store/registry.h"
#include "tests/gui/dialog_windows.h"
#include "tests/gui/program_windows.h"
#include "tests/support/loopback_server.h"
#include "tests/support/store_seed.h"
#include "tests/support/test_env.h"
#include "update/download_progress.h"

namespace kv::test {
namespace {

// Whether the close has stored the window's placement.
bool PlacementStored() {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(RootKey::CurrentUser);
  return reg.OpenKey(SettingsKey("Form"), false) && reg.ValueExists("Width");
}

// Work that runs until it is cancelled, as a download from a server that never answers.
struct EndlessWork {
  std::atomic<bool> cancelled{false};
  void Run() const {
    ASSERT_TRUE(PollUntil([this] { return cancelled.load(); }));
  }
  void Cancel() { cancelled = true; }
};

// Eats the quit events posted to the application and counts them.
struct QuitCatcher : QObject {
  int quits = 0;
  bool eventFilter(QObject* target, QEvent* event) override {
    if (target != qApp || event->type() != QEvent::Quit) return false;
    ++quits;
    return true;
  }
};

class BusyLoop : public ::testing::Test {
 protected:
  static inline std::unique_ptr<TempHome> home;
  static inline std::unique_ptr<LoopbackServer> server;
  static inline RecordingAnswerer answerer;

  static void SetUpTestSuite() {
    home = std::make_unique<TempHome>();
    server = std::make_unique<LoopbackServer>();
    PutFlag("CheckBox2", true);  // saved, no update check at activation
    SetDialogAnswerer(&answerer);
    CreateWindows();
    Main->Show();
  }

  static void TearDownTestSuite() {
    HideWindows();
    SetDialogAnswerer(nullptr);
    TCoolTrayIcon::SetTrayAvailableForTesting(std::nullopt);
    server.reset();
    home.reset();
  }

  void SetUp() override {
    Activate(Main);
    Settle();
  }

  // Runs `during` once inside the loop that keeps the main window alive, while work waits
  // to be released; returns what the window port returned.
  static bool WhileBusy(const std::function<void()>& during, bool* cancelled = nullptr) {
    std::atomic<bool> released{false};
    bool done = false;
    const bool closing = Main->RunKeepingWindowAlive(
        [&] { ASSERT_TRUE(PollUntil([&] { return released.load(); })); },
        [&] {
          if (cancelled) *cancelled = true;
          released = true;
        },
        [&] {
          if (done) return;
          done = true;
          during();
          released = true;
        });
    return closing;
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
  TCoolTrayIcon::SetTrayAvailableForTesting(true);
  Main->CoolTrayIcon1->MinimizeToTray = true;
  WhileBusy([&] {
    Main->setWindowState(Main->windowState() | Qt::WindowMinimized);
    Settle();
    EXPECT_TRUE(Main->isMinimized());
    EXPECT_TRUE(Main->isVisible());
  });
  EXPECT_TRUE(Main->CoolTrayIcon1->MinimizeToTray);
  Main->Obnovit1Click();
  TCoolTrayIcon::SetTrayAvailableForTesting(std::nullopt);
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

// The desktop's close of the main window: the work is cancelled; the window stays until it
// has ended, then closes as usual, storing its placement, and what follows finds the program
// ending.
TEST_F(BusyLoop, ACloseRequestCancelsTheWorkAndClosesOnceItHasEnded) {
  EndlessWork work;
  bool visibleAfterTheRequest = false;
  const bool closing = Main->RunKeepingWindowAlive([&] { work.Run(); }, [&] { work.Cancel(); },
                                                   [&] {
                                                     if (visibleAfterTheRequest) return;
                                                     Main->windowHandle()->close();
                                                     visibleAfterTheRequest = Main->isVisible();
                                                   });
  EXPECT_TRUE(closing);
  EXPECT_TRUE(work.cancelled);
  EXPECT_TRUE(visibleAfterTheRequest);
  EXPECT_FALSE(Main->isVisible());
  EXPECT_TRUE(Application::Instance().Terminated());
  EXPECT_TRUE(PlacementStored());
  EXPECT_FALSE(Main->Confirm("Again?"));
  EXPECT_TRUE(answerer.calls.empty());
}

}  // namespace
}  // namespace kv::test
