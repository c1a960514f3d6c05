// The main window on real widgets (offscreen): menus and their bindings, the web view's
// progress, the tray, the dialogs, the local documents and the skin. The application object
// keeps its first main form for the whole process, so one window set serves every test here.
#include <QAbstractButton>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QToolTip>
#include <QWebEngineView>
#include <filesystem>
#include <memory>

#include "core/constants.h"
#include "platform/gui/frame_placement.h"
#include "platform/gui/menu_bar.h"
#include "platform/gui/tray_icon_test_hook.h"
#include "tests/gui/dialog_windows.h"
#include "tests/gui/program_windows.h"
#include "tests/support/store_seed.h"
#include "tests/support/update_fixture.h"
#include "ui/image_list.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

bool SamePicture(const QIcon& icon, int index) {
  return !icon.isNull() &&
         icon.pixmap(16, 16).toImage() == ImageList1(index).pixmap(16, 16).toImage();
}

// One menu item as the user sees it: caption, picture (-1: none), shortcut (the menu shows it
// beside the caption; a screen reader reads it as the item's key binding).
struct Item {
  const char* caption;
  int image = -1;
  const char* shortcut = nullptr;
};

void ExpectItems(QMenu* menu, std::initializer_list<Item> expected) {
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), qsizetype(expected.size())) << menu->title().toStdString();
  int i = 0;
  for (const Item& item : expected) {
    QAction* action = actions[i++];
    SCOPED_TRACE(item.caption);
    if (QString(item.caption) == "-") {
      EXPECT_TRUE(action->isSeparator());
      continue;
    }
    EXPECT_EQ(action->text(), QString::fromUtf8(item.caption));
    EXPECT_EQ(action->shortcut(), item.shortcut ? QKeySequence(item.shortcut) : QKeySequence());
    if (item.image >= 0)
      EXPECT_TRUE(SamePicture(action->icon(), item.image));
    else
      EXPECT_TRUE(action->icon().isNull());
  }
}

class MainWindow : public ::testing::Test {
 protected:
  static inline std::unique_ptr<TempHome> home;
  static inline std::unique_ptr<LoopbackServer> server;  // any request of the window stays here
  static inline std::unique_ptr<WineStandIn> shell;      // records `wine` and `xdg-open`
  static inline RecordingAnswerer answerer;

  static void SetUpTestSuite() {
    home = std::make_unique<TempHome>();
    server = std::make_unique<LoopbackServer>();
    shell = std::make_unique<WineStandIn>(home->Root());
    fs::create_symlink("wine", home->Root() / "bin" / "xdg-open");

    // Saved settings without the update option (no check at activation), minimise to the
    // tray on, two servers.
    PutFlag("CheckBox2", true);
    PutFlag("CheckBox7", true);
    const std::string root = ToUtf8(SettingsRoot()).str();
    PutKey(root + "Listview0",
           {{"name", "Alfa"}, {"server", "Alfa.example"}, {"file", "C:\\wow.exe"}});
    PutKey(root + "Listview1",
           {{"name", "Beta"}, {"server", "Beta.example"}, {"file", "C:\\wow.exe"}});
    PutKey(root, {{"počet", 2}});

    SetDialogAnswerer(&answerer);
    CreateWindows();
    if (Application::Instance().ShowMainForm) Main->Show();  // as the message loop starts
  }

  static void TearDownTestSuite() {
    HideWindows();
    SetTrayAvailableForTests(std::nullopt);
    SetDialogAnswerer(nullptr);
    shell.reset();
    server.reset();
    home.reset();
  }

  void SetUp() override {
    SetTrayAvailableForTests(std::nullopt);
    Form2->hide();
    Form3->hide();
    Main->Obnovit1Click();
    Activate(Main);
    Settle();
    answerer.calls.clear();
  }

  void TearDown() override { qApp->setStyleSheet(QString()); }

  // Runs `body` inside the modal loop that `open` starts, once `form` is active; closes it.
  static void WhileModal(TForm* form, const std::function<void()>& open,
                         const std::function<void()>& body) {
    EXPECT_TRUE(InModalLoop(form, open, [&](bool active) {
      EXPECT_TRUE(active);
      body();
      form->Close();
    }));
    EXPECT_FALSE(form->isVisible());
  }
};

// ---- menus -------------------------------------------------------------------------------

TEST_F(MainWindow, TitleAsDesigned) { EXPECT_EQ(Main->windowTitle(), "Client- Kelvarra"); }

TEST_F(MainWindow, MenuBarHasThreeMenusAndTheConnectCommandInTheRightCorner) {
  QStringList bar;
  for (QAction* action : Main->MainMenu1->actions()) bar << action->text();
  EXPECT_EQ(bar, QStringList({"Menu", "Web", "Servery"}));
  EXPECT_EQ(Main->Menu1->menuAction(), Main->MainMenu1->actions().value(0));
  EXPECT_EQ(Main->Web1->menuAction(), Main->MainMenu1->actions().value(1));
  EXPECT_EQ(Main->Servery1->menuAction(), Main->MainMenu1->actions().value(2));

  // Right-justified: an item of its own at the bar's right end, picture and caption, drawn as
  // the bar draws its items: no button, no tooltip.
  QWidget* corner = Main->MainMenu1->cornerWidget(Qt::TopRightCorner);
  ASSERT_NE(corner, nullptr);
  EXPECT_TRUE(corner->isVisible());
  EXPECT_EQ(RightJustifiedMenuBarItem(Main->MainMenu1), Main->Pipojit1);
  EXPECT_EQ(qobject_cast<QAbstractButton*>(corner), nullptr);
  EXPECT_TRUE(corner->toolTip().isEmpty());
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), corner->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(corner, &help);
  EXPECT_FALSE(QToolTip::isVisible());
  EXPECT_EQ(Main->Pipojit1->text(), QString::fromUtf8("Připojit na KvR!"));
  EXPECT_TRUE(SamePicture(Main->Pipojit1->icon(), 2));
  EXPECT_EQ(Main->Pipojit1->menu(), nullptr);
  EXPECT_EQ(Main->Pipojit1->statusTip(),
            QString::fromUtf8("Zpustí hru nastavenou v nastavení/základní"));
  // It stands right of the last menu, wide enough for picture and caption.
  EXPECT_GT(corner->mapTo(Main, QPoint()).x(),
            Main->MainMenu1->actionGeometry(Main->Servery1->menuAction()).right());
  EXPECT_GT(corner->width(), 16 + corner->fontMetrics().horizontalAdvance(Main->Pipojit1->text()));
}

TEST_F(MainWindow, SubmenusCaptionsPicturesAndShortcuts) {
  ExpectItems(Main->Menu1, {{"Nastavení", 3, "F2"},
                            {"O programu", 4},
                            {"Hra", 1},
                            {"-"},
                            {"Nápověda", 8, "F1"},
                            {"Konec", 6, "Ctrl+F4"}});
  EXPECT_EQ(Main->Menu1->actions()[1]->menu(), Main->About2);
  EXPECT_EQ(Main->Menu1->actions()[2]->menu(), Main->Realm1);
  ExpectItems(
      Main->About2,
      {{"About", 4, "F3"}, {"Aktualizace", 12}, {"O verzích", 13}, {"Domovská stránka", 2}});
  ExpectItems(Main->Realm1,
              {{"Nastavit realm na KvR", 11}, {"Ověřit Realmlist", 10}, {"Zkonrolovat Patch", 7}});
  ExpectItems(Main->Web1,
              {{"Aktuality", 4}, {"Online players", 14}, {"Refresh", 5}, {"Web serveru", 2}});
  ExpectItems(Main->PopupMenu1, {{"Aktuality", 4}, {"Online players", 14}, {"Refresh", 5}});
  // Built from the two stored servers, the last first.
  ExpectItems(Main->Servery1, {{"Beta"}, {"Alfa"}, {"-"}, {"Připojit na KvR!", 2}});
  ExpectItems(Main->PopupMenu2, {{"Beta"},
                                 {"Alfa"},
                                 {"Připojit na KvR", 2},
                                 {"-"},
                                 {"O Programu", 4},
                                 {"Nastavení", 3},
                                 {"Shovat", 9},
                                 {"Zobrazit", 5},
                                 {"Konec", 6}});
}

TEST_F(MainWindow, ContextMenus) {
  // The web view and the status panel show PopupMenu1, the window itself the tray menu.
  const struct {
    std::function<void()> request;
    QMenu* menu;
  } cases[] = {
      {[] { emit Main->WebBrowser1->View()->customContextMenuRequested(QPoint(5, 5)); },
       Main->PopupMenu1},
      {[] { emit Main->Panel1->customContextMenuRequested(QPoint(5, 5)); }, Main->PopupMenu1},
      {[] {
         QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                 Main->mapToGlobal(QPoint(5, 5)));
         QApplication::sendEvent(Main, &event);
       },
       Main->PopupMenu2},
  };
  for (const auto& c : cases) {
    c.request();
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.menu->isVisible(); }, 5000))
        << c.menu->actions().size();
    c.menu->hide();
  }
}

TEST_F(MainWindow, ShortcutKeysRunTheirCommands) {
  QStringList keys;
  for (QAction* action : Main->ShortcutActions) keys << action->shortcut().toString();
  EXPECT_EQ(keys, QStringList({"F1", "F2", "F3", "Ctrl+F4"}));

  // F1: the help page, missing here.
  QTest::keyClick(Main, Qt::Key_F1);
  ASSERT_EQ(answerer.Count("message"), 1);
  EXPECT_EQ(answerer.calls.back().text, QString::fromUtf8("Nápověda nenalezena"));

  // F2 and F3 open their dialogs modally; inside them the other keys do nothing.
  const struct {
    Qt::Key key;
    TForm* form;
  } dialogs[] = {{Qt::Key_F2, Form3}, {Qt::Key_F3, Form2}};
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.key);
    Activate(Main);
    WhileModal(
        d.form, [&] { QTest::keyClick(Main, d.key); },
        [&] {
          EXPECT_TRUE(d.form->Modal());
          QTest::keyClick(d.form, Qt::Key_F1);
          QTest::keyClick(d.form, Qt::Key_F2);
          QTest::keyClick(d.form, Qt::Key_F3);
        });
  }
  EXPECT_EQ(answerer.calls.size(), 1u);

  // A store that cannot be written (here: no lock can be taken): the close handler shows
  // the error box, stores nothing and lets the window close all the same, so the user can
  // always quit. (A real close would end this test program.)
  Activate(Main);
  const std::string good = ReadFile(home->UserReg());
  {
    const BlockedStoreLock blocked(*home);
    EXPECT_TRUE(Main->FormClose());
  }
  ASSERT_EQ(answerer.Count("error"), 1);
  EXPECT_EQ(answerer.calls.back().text, "Failed to set data for 'name'");
  EXPECT_EQ(ReadFile(home->UserReg()), good);
}

// ---- keyboard and screen reader ---------------------------------------------------------
// (The desktop test reads the tree through AT-SPI and reaches the connect command with F10,
// the left arrow and F6.)

// The connect command at the bar's right end is one more stop along the bar and in the Tab
// order; Space runs it, Escape leaves it, Ctrl+Tab goes to it and back.
TEST_F(MainWindow, TheArrowsAndTabReachTheConnectCommandSpaceRunsItEscapeLeavesIt) {
  QWidget* item = Main->MainMenu1->cornerWidget(Qt::TopRightCorner);
  ASSERT_NE(item, nullptr);
  const auto open = [](QMenu* menu) {
    return QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000);
  };

  // Right, past the bar's last menu. The focus shows, as the bar shows its current item.
  const QImage unfocused = item->grab().toImage();
  Main->MainMenu1->setActiveAction(Main->Servery1->menuAction());
  ASSERT_TRUE(open(Main->Servery1));
  QTest::keyClick(Main->Servery1, Qt::Key_Right);
  EXPECT_TRUE(item->hasFocus());
  EXPECT_FALSE(Main->Servery1->isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_NE(item->grab().toImage(), unfocused);

  // From it along the bar, both ways round.
  const struct {
    Qt::Key key;
    QMenu* opens;
  } arrows[] = {{Qt::Key_Left, Main->Servery1}, {Qt::Key_Right, Main->Menu1}};
  for (const auto& arrow : arrows) {
    item->setFocus(Qt::TabFocusReason);
    QTest::keyClick(item, arrow.key);
    EXPECT_TRUE(open(arrow.opens)) << arrow.key;
    arrow.opens->hide();
  }

  // Space connects: the game is started.
  Main->State.GameFolder = "C:\\";
  QSignalSpy runs(Main->Pipojit1, &QAction::triggered);
  const size_t starts = shell->Starts().size();
  item->setFocus(Qt::TabFocusReason);
  QTest::keyClick(item, Qt::Key_Space);
  EXPECT_EQ(runs.size(), 1);
  EXPECT_EQ(shell->WaitForStarts(starts + 1).size(), starts + 1);
  Main->State.GameFolder.clear();

  // Escape: back to the page, which had the focus last; Ctrl+Tab there and back; Tab on.
  QTest::keyClick(item, Qt::Key_Escape);
  EXPECT_TRUE(Main->WebBrowser1->hasFocus());
  QTest::keyClick(Main, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_TRUE(item->hasFocus());
  QTest::keyClick(Main, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_TRUE(Main->WebBrowser1->hasFocus());
  QTest::keyClick(Main, Qt::Key_F6);
  EXPECT_TRUE(item->hasFocus());
  QTest::keyClick(item, Qt::Key_Tab);
  EXPECT_TRUE(Main->WebBrowser1->hasFocus());
  EXPECT_EQ(runs.size(), 1);
}

// Qt names a minimised window by its icon text, which no form sets.
TEST_F(MainWindow, WindowsKeepTheirAccessibleNamesWhileMinimised) {
  const struct {
    TForm* form;
    const char* name;
  } windows[] = {{Main, "Client- Kelvarra"}, {Form2, "About"}, {Form3, "Nastavení"}};
  for (const auto& window : windows) {
    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(window.form);
    ASSERT_NE(described, nullptr);
    window.form->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(window.form->isMinimized());
    EXPECT_EQ(described->text(QAccessible::Name), QString::fromUtf8(window.name));
    window.form->setWindowState(Qt::WindowNoState);
  }
}

// ---- web view ----------------------------------------------------------------------------

TEST_F(MainWindow, ProgressFollowsTheWebViewsDownloadsAndIsNeverReset) {
  Main->SetStatus("unchanged");
  const struct {
    bool begin;
    int position;
  } steps[] = {{true, 15}, {false, 20}, {true, 15}, {true, 15}, {false, 20}, {false, 20}};
  for (const auto& step : steps) {
    if (step.begin)
      emit Main->WebBrowser1->DownloadBegin();
    else
      emit Main->WebBrowser1->DownloadComplete();
    EXPECT_EQ(Main->ProgressMin(), 0);
    EXPECT_EQ(Main->ProgressMax(), 20);
    EXPECT_EQ(Main->ProgressPosition(), step.position);
    EXPECT_EQ(Main->ProgressBar1->minimum(), 0);
    EXPECT_EQ(Main->ProgressBar1->maximum(), 20);
    EXPECT_EQ(Main->ProgressBar1->value(), step.position);
  }
  EXPECT_EQ(Main->Status(), "unchanged");
  EXPECT_EQ(Main->Label1->text(), "unchanged");
}

// ---- tray ----------------------------------------------------------------------------------

TEST_F(MainWindow, MinimisingHidesToTheTrayOnlyWhereThereIsOneAndTheOptionIsOn) {
  // The first activation set the component's option from the stored "on".
  ASSERT_TRUE(Main->CoolTrayIcon1->MinimizeToTray);
  const struct {
    std::optional<bool> tray;  // nullopt: the offscreen desktop, which has none
    bool minimizeToTray;
    bool hidden;
  } cases[] = {
      {std::nullopt, true, false}, {false, true, false}, {true, true, true}, {true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "tray " << (c.tray ? int(*c.tray) : -1) << " option " << c.minimizeToTray);
    SetTrayAvailableForTests(c.tray);
    Main->CoolTrayIcon1->MinimizeToTray = c.minimizeToTray;
    TrayEntry("Shovat")->trigger();
    Settle();
    EXPECT_TRUE(Main->isMinimized());
    EXPECT_EQ(Main->isVisible(), !c.hidden);

    TrayEntry("Zobrazit")->trigger();
    EXPECT_TRUE(Main->isVisible());
    EXPECT_FALSE(Main->isMinimized());
    Activate(Main);
  }
  Main->CoolTrayIcon1->MinimizeToTray = true;
}

// Where the compositor never tells that a window is minimised (Wayland), Qt calls the window
// restored again at once: the minimise still hides it to the tray.
TEST_F(MainWindow, AMinimiseThatThePlatformTakesBackAtOnceStillHidesToTheTray) {
  SetTrayAvailableForTests(true);
  TrayEntry("Shovat")->trigger();
  Main->setWindowState(Main->windowState() & ~Qt::WindowMinimized);
  Settle();
  EXPECT_FALSE(Main->isVisible());
  TrayEntry("Zobrazit")->trigger();
  EXPECT_TRUE(Main->isVisible());
  Activate(Main);
}

// The desktop's tray goes away with the window hidden in it: the window comes back. The
// Settings dialog's tray options say, while there is no tray, that they do nothing.
TEST_F(MainWindow, ATrayThatGoesAwayShowsTheHiddenWindowAndTheTrayOptionsSaySo) {
  const QString none = QString::fromUtf8("Tato plocha nemá oznamovací oblast, volba se neprojeví.");
  SetTrayAvailableForTests(true);
  Main->CoolTrayIcon1->CheckTray();
  EXPECT_TRUE(Form3->CheckBox6->toolTip().isEmpty());
  EXPECT_TRUE(Form3->CheckBox7->toolTip().isEmpty());
  TrayEntry("Shovat")->trigger();
  Settle();
  ASSERT_FALSE(Main->isVisible());

  SetTrayAvailableForTests(false);
  Main->CoolTrayIcon1->CheckTray();
  EXPECT_TRUE(Main->isVisible());
  EXPECT_FALSE(Main->isMinimized());
  EXPECT_EQ(Form3->CheckBox6->toolTip(), none);
  EXPECT_EQ(Form3->CheckBox7->toolTip(), none);
  Activate(Main);

  SetTrayAvailableForTests(true);
  Main->CoolTrayIcon1->CheckTray();
  EXPECT_TRUE(Form3->CheckBox7->toolTip().isEmpty());
}

// ---- placement -----------------------------------------------------------------------------

TEST(Placement, ATitleBarOffEveryScreenIsMovedWhereItCanBeGrabbed) {
  const QList<QRect> screens = {QRect(0, 0, 1024, 768), QRect(1024, 0, 800, 600)};
  const struct {
    const char* what;
    QRect outer;
    QRect expected;
  } cases[] = {
      {"on the screen", {408, 169, 346, 292}, {408, 169, 346, 292}},
      {"on the second screen", {1200, 100, 346, 292}, {1200, 100, 346, 292}},
      {"mostly off the left, 40 px of title left", {-306, 100, 346, 292}, {-306, 100, 346, 292}},
      {"a monitor that is gone", {-2000, -2000, 346, 292}, {0, 0, 346, 292}},
      {"title bar above the screen", {300, -100, 346, 292}, {300, 0, 346, 292}},
      {"below every screen", {300, 900, 346, 292}, {300, 768 - 292, 346, 292}},
      {"larger than the screen", {-3000, 50, 2000, 292}, {0, 50, 2000, 292}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeepTitleBarReachable(c.outer, 20, screens), c.expected) << c.what;
}

TEST(Placement, AnOuterPlacementComesBackExactlyWithTheFrameInDevicePixels) {
  // Frames as window managers draw them (device pixels), on screens of common scales.
  const struct {
    QMargins frame;
    qreal ratio;
  } cases[] = {
      {{1, 20, 1, 5}, 1},   {{1, 20, 1, 5}, 2},    {{1, 20, 1, 5}, 4},
      {{3, 27, 3, 3}, 1.5}, {{1, 21, 1, 5}, 1.25}, {{2, 31, 2, 2}, 1.75},
      {{5, 37, 5, 9}, 3},   {{0, 0, 0, 0}, 2},     {{1, 20, 1, 5}, 4.0 / 3},
  };
  const QRect outers[] = {{408, 169, 346, 292},
                          {0, 0, 346, 292},
                          {-306, 7, 201, 99},
                          {1023, 767, 1, 1},
                          {3, 5, 2000, 1201}};
  for (const auto& c : cases) {
    for (const QRect& outer : outers) {
      const QRect client = ClientInsideFrame(outer, c.frame, c.ratio);
      EXPECT_EQ(FrameAroundClient(client, c.frame, c.ratio), outer)
          << c.ratio << " " << c.frame.left() << "," << c.frame.top();
      // The frame lands within half a logical pixel of its place, edge by edge.
      const qreal r = c.ratio;
      EXPECT_LE(std::abs(client.left() * r - c.frame.left() - outer.left() * r), r / 2 + 1e-9);
      EXPECT_LE(std::abs(client.top() * r - c.frame.top() - outer.top() * r), r / 2 + 1e-9);
      EXPECT_LE(std::abs(client.width() * r + c.frame.left() + c.frame.right() - outer.width() * r),
                r / 2 + 1e-9);
      EXPECT_LE(
          std::abs(client.height() * r + c.frame.top() + c.frame.bottom() - outer.height() * r),
          r / 2 + 1e-9);
    }
    // A dialog keeps its client size: the outer size around it leads back to the same one.
    const QRect client(357, 185, 332, 182);
    EXPECT_EQ(ClientInsideFrame(FrameAroundClient(client, c.frame, c.ratio), c.frame, c.ratio),
              client);
  }
}

TEST_F(MainWindow, WebViewFillsTheClientAreaAboveTheStatusPanel) {
  // Offscreen there are no decorations: the outer size is the client size.
  EXPECT_EQ(Main->NormalFramePlacement(), QRect(408, 169, 346, 292));
  const QRect view = Main->WebBrowser1->geometry();
  EXPECT_EQ(view.top(), Main->MainMenu1->geometry().bottom() + 1);
  EXPECT_EQ(view.width(), Main->width());
  EXPECT_EQ(view.bottom() + 1, Main->Panel1->geometry().top());
  EXPECT_EQ(Main->Panel1->geometry().bottom() + 1, Main->height());
  EXPECT_EQ(Main->Panel1->height(), 18);
}

// ---- dialogs -------------------------------------------------------------------------------

TEST_F(MainWindow, AboutFromTheTrayDoesNotBlockAndAModalRequestForItIsRefused) {
  // With the main window hidden in the tray.
  SetTrayAvailableForTests(true);
  TrayEntry("Shovat")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return !Main->isVisible(); }, 5000));
  TrayEntry("O Programu")->trigger();  // returns at once
  ASSERT_TRUE(Form2->isVisible());
  EXPECT_FALSE(Form2->Modal());
  Activate(Form2);

  // The shortcuts act from the About window too.
  QTest::keyClick(Form2, Qt::Key_F1);
  ASSERT_EQ(answerer.Count("message"), 1);
  EXPECT_EQ(answerer.calls.back().text, QString::fromUtf8("Nápověda nenalezena"));

  // The menu's "About" and F3 pressed in the About window ask for it modally: refused.
  const std::function<void()> requests[] = {[] { Main->About1->trigger(); },
                                            [] { QTest::keyClick(Form2, Qt::Key_F3); }};
  for (const auto& request : requests) {
    answerer.calls.clear();
    request();
    ASSERT_EQ(answerer.calls.size(), 1u);
    EXPECT_EQ(answerer.calls[0].kind, "error");
    EXPECT_EQ(answerer.calls[0].text, "Cannot make a visible window modal");
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_FALSE(Form2->Modal());
  }
  EXPECT_EQ(Application::Instance().ModalLevel(), 0);
  Form2->Close();
}

TEST_F(MainWindow, SettingsFromTheTrayIsModalLikeTheMenus) {
  WhileModal(
      Form3, [] { TrayEntry("Nastavení")->trigger(); },
      [] {
        EXPECT_TRUE(Form3->Modal());
        EXPECT_EQ(QApplication::activeModalWidget(), Form3);
      });
}

// ---- local documents -----------------------------------------------------------------------

TEST_F(MainWindow, LocalDocumentsOpenThroughTheShellOrAreReportedMissing) {
  const std::string cwd = home->Cwd().string();
  const auto opened = [&](const std::string& what) { return WineStandIn::Start(cwd, {what}); };
  const struct {
    QAction* command;
    const char* file;  // relative to the current directory
    std::string content;
    std::string started;  // what the shell was asked to open
    const char* missing;
  } cases[] = {
      {Main->Overzch1, "verze.txt", "2.3\n", opened(cwd + "/verze.txt"), "Soubor nebyl nalezen"},
      {Main->Domovskstrnka1, "Kelvarra.url",
       "[InternetShortcut]\r\nURL=http://kelvarra.cz/Client/\r\n",
       opened("http://kelvarra.cz/Client/"), "Soubor nebyl nalezen"},
      {Main->Strnkyserveru1, "Kelvarra.url",
       "[InternetShortcut]\r\nURL=http://kelvarra.cz/Client/\r\n",
       opened("http://kelvarra.cz/Client/"), "Soubor nebyl nalezen"},
      {Main->Npovda1, "napoveda/napoveda.htm", "<html></html>",
       opened(cwd + "/napoveda/napoveda.htm"), "Nápověda nenalezena"},
  };
  size_t starts = shell->Starts().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    answerer.calls.clear();
    c.command->trigger();
    ASSERT_EQ(answerer.Count("message"), 1);
    EXPECT_EQ(answerer.calls.back().text, QString::fromUtf8(c.missing));

    WriteFile(home->Cwd() / c.file, c.content);
    c.command->trigger();
    const auto recorded = shell->WaitForStarts(++starts);
    ASSERT_EQ(recorded.size(), starts);
    EXPECT_EQ(recorded.back(), c.started);
    EXPECT_EQ(answerer.Count("message"), 1);
    fs::remove(home->Cwd() / c.file);
  }
}

// ---- skin ----------------------------------------------------------------------------------

TEST_F(MainWindow, SkinFileLoadsAtOnceActiveAppliesAndRemovesIt) {
  const std::string sheet = "QWidget { background-color: rgb(10, 20, 30); }";
  WriteFile(home->DriveC() / "skiny" / "modra.skn", sheet);
  TSkinData* skin = Main->SkinData1;
  ASSERT_FALSE(skin->Active());

  skin->SetSkinFile(WinPath("C:\\skiny\\modra.skn"));
  EXPECT_EQ(qApp->styleSheet(), "");  // loaded, not yet active
  skin->SetActive(true);
  EXPECT_EQ(qApp->styleSheet(), QString::fromStdString(sheet));
  EXPECT_EQ(Form3->palette().color(QPalette::Window), QColor(10, 20, 30));

  // A file that is not there is only remembered: the loaded skin stays.
  skin->SetSkinFile(WinPath("C:\\skiny\\chybi.skn"));
  EXPECT_EQ(skin->SkinFile().text(), "C:\\skiny\\chybi.skn");
  EXPECT_TRUE(skin->Active());
  EXPECT_EQ(qApp->styleSheet(), QString::fromStdString(sheet));

  skin->SetActive(false);
  EXPECT_EQ(qApp->styleSheet(), "");
  skin->SetActive(true);
  EXPECT_EQ(qApp->styleSheet(), QString::fromStdString(sheet));
  skin->SetActive(false);
}

}  // namespace
}  // namespace kv::test
