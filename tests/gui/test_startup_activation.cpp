// When the main window's activation handler runs, counted by what it does: before the first
// save of the settings every activation asks the web server for the client's version file.
// The application object keeps its first main form for the whole process, so one window set
// serves every test here.
#include <memory>

#include "core/constants.h"
#include "platform/gui/tray_icon_test_hook.h"
#include "tests/gui/dialog_windows.h"
#include "tests/gui/program_windows.h"
#include "tests/support/loopback_server.h"
#include "tests/support/store_seed.h"

namespace kv::test {
namespace {

class Activation : public ::testing::Test {
 protected:
  static inline std::unique_ptr<TempHome> home;
  static inline std::unique_ptr<LoopbackServer> server;
  static inline RecordingAnswerer answerer;
  static inline int atFirstShowing = -1;
  static inline AnsiString statusAtFirstShowing;

  // The update checks so far: one per activation while the settings were never saved.
  static int Activations() { return server->RequestCount("/client/linux/aktualizace.txt"); }

  static void SetUpTestSuite() {
    home = std::make_unique<TempHome>();
    server = std::make_unique<LoopbackServer>();
    // Never saved; minimising hides to the tray, on a desktop that has one.
    PutFlag("CheckBox7", true);
    SetTrayAvailableForTests(true);
    SetDialogAnswerer(&answerer);

    CreateWindows();
    ASSERT_EQ(Activations(), 0);
    if (Application::Instance().ShowMainForm) Main->Show();  // as the message loop starts
    ASSERT_TRUE(QTest::qWaitFor([] { return Activations() > 0; }, 20000));
    Settle();
    atFirstShowing = Activations();
    statusAtFirstShowing = Main->Status();
  }

  static void TearDownTestSuite() {
    HideWindows();
    SetTrayAvailableForTests(std::nullopt);
    SetDialogAnswerer(nullptr);
    server.reset();
    home.reset();
  }

  void SetUp() override {
    Form2->hide();
    Form3->hide();
    if (!Main->isVisible()) Main->Obnovit1Click();
    Activate(Main);
    Settle();
    before = Activations();
    Main->SetStatus("-");
  }

  // Focus back on the main window, as the window manager gives it; then no activation.
  void ExpectNoActivationOnReturn() {
    Activate(Main);
    Settle();
    EXPECT_EQ(Activations(), before);
    EXPECT_EQ(Main->Status(), "-");
  }

  int before = 0;
};

TEST_F(Activation, RunsAtTheFirstShowing) {
  EXPECT_EQ(atFirstShowing, 1);
  EXPECT_EQ(statusAtFirstShowing, A("Máte nejnovější verzi clieta"));
  // The handler's last step: the tray option from the setting.
  EXPECT_TRUE(Main->CoolTrayIcon1->MinimizeToTray);
}

TEST_F(Activation, RunsWhenFocusComesBackFromTheModelessAboutWindow) {
  TrayEntry("O Programu")->trigger();
  Activate(Form2);
  Settle();
  EXPECT_EQ(Activations(), before);  // the About window's own activation

  Activate(Main);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Activations() == before + 1; }, 20000));
  Settle();
  EXPECT_EQ(Activations(), before + 1);
  EXPECT_EQ(Main->Status(), A("Máte nejnovější verzi clieta"));
  EXPECT_TRUE(Form2->isVisible());
}

// A run that started before the first save and has since been saved with the update option
// on: each activation checks twice in a row.
TEST_F(Activation, ChecksTwiceBeforeTheFirstSaveWithTheUpdateOptionOn) {
  struct Restore {
    ~Restore() { Main->State.CheckForUpdates = false; }
  } restore;
  Main->State.CheckForUpdates = true;
  TrayEntry("O Programu")->trigger();
  Activate(Form2);
  Settle();
  Activate(Main);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Activations() == before + 2; }, 20000));
  Settle();
  EXPECT_EQ(Activations(), before + 2);
}

TEST_F(Activation, NotAfterAModalDialogCloses) {
  const struct {
    const char* what;
    TForm* form;
    std::function<void()> open;
  } cases[] = {
      {"Settings from the menu", Form3, [] { Main->Nastaven1->trigger(); }},
      {"Settings from the tray", Form3, [] { TrayEntry("Nastavení")->trigger(); }},
      {"About from the menu", Form2, [] { Main->About1->trigger(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool shown = false;
    InModalLoop(c.form, c.open, [&](bool active) {
      shown = active && c.form->Modal();
      Settle();  // the dialog's own activation
      c.form->Close();
    });
    EXPECT_TRUE(shown);
    EXPECT_FALSE(c.form->isVisible());
    ExpectNoActivationOnReturn();
  }
}

TEST_F(Activation, NotAfterHidingToTheTrayAndShowingAgain) {
  TrayEntry("Shovat")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return !Main->isVisible(); }, 5000));
  TrayEntry("Zobrazit")->trigger();
  EXPECT_TRUE(Main->isVisible());
  EXPECT_FALSE(Main->isMinimized());
  ExpectNoActivationOnReturn();
}

TEST_F(Activation, NotWhenFocusGoesToAWindowOfNoFormAndComesBack) {
  // What a desktop's switch to another program looks like here: a top-level window that is
  // none of the program's forms takes the focus, then goes.
  {
    QWidget elsewhere;
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QGuiApplication::focusWindow() == elsewhere.windowHandle(); }, 5000));
    Settle();
  }
  EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);
  ExpectNoActivationOnReturn();
}

}  // namespace
}  // namespace kv::test
