// Start-up on real windows (offscreen) against a store written beforehand: the server list,
// broken values, the skin, the installer record and names in other letter case. Each test
// makes its own window set in the program's order; none is shown.
#include <QToolButton>
#include <string>

#include "core/constants.h"
#include "platform/gui/menu_bar.h"
#include "platform/gui/tray_icon_test_hook.h"
#include "platform/store/registry.h"
#include "tests/gui/dialog_windows.h"
#include "tests/gui/program_windows.h"
#include "tests/support/store_seed.h"

namespace kv::test {
namespace {

// Ends in a backslash, so a test appends a subkey name directly, as in kRoot + "Listview0", while
// kRoot alone addresses the values of the root key.
const std::string kRoot = "\\Software\\quillbyte\\Kelvarra client pack\\";

// Flattens a menu into one list in display order, so a single comparison checks captions, order
// and separators. A separator becomes "-", while an entry without a caption stays an empty string.
QStringList Captions(const QMenu* menu) {
  QStringList captions;
  for (const QAction* action : menu->actions())
    captions << (action->isSeparator() ? "-" : action->text());
  return captions;
}

// The store is written first and Start() called after it, because making the windows is what reads
// the store. Table-driven tests call Start() once per case within one fixture, so they must undo
// by hand whatever a case leaves behind.
class Startup : public ::testing::Test {
 protected:
  // ShowMainForm belongs to the process-wide application object, and a hidden start turns it off.
  // Without the reset, an earlier test's result would leak into this one.
  void SetUp() override {
    SetDialogAnswerer(&answerer);
    Application::Instance().ShowMainForm = true;
    // A desktop with a tray, where a hidden start is possible.
    SetTrayAvailableForTests(true);
  }

  // Runs while the members still exist, so the answerer is unregistered before it is destroyed.
  // The style sheet belongs to the whole application and would otherwise carry a skin into the
  // next test.
  void TearDown() override {
    if (started) HideWindows();
    qApp->setStyleSheet(QString());
    QApplication::processEvents();
    SetTrayAvailableForTests(std::nullopt);
    SetDialogAnswerer(nullptr);
  }

  void Start() {
    CreateWindows();
    started = true;
  }

  // Declared first, so it is made before the other members and destroyed after them.
  TempHome home;
  RecordingAnswerer answerer;
  bool started = false;
};

TEST_F(Startup, CountAboveTheListviewKeysLoadsEmptyEntries) {
  PutKey(kRoot, {{"počet", 4}});
  PutKey(kRoot + "Listview0",
         {{"name", "Alfa"}, {"server", "alfa.example"}, {"file", "C:\\a.exe"}});
  PutKey(kRoot + "Listview2", {{"name", "Gama"}, {"server", "gama.example"}});  // no "file"
  Start();
  EXPECT_EQ(answerer.calls.size(), 0u);
  // The count of 4 decides the length, not the keys present: indexes 1 and 3 have no key and
  // become empty entries, and the missing "file" of index 2 becomes an empty string.
  const TServerList expected = {
      {"Alfa", "alfa.example", "C:\\a.exe"}, {}, {"Gama", "gama.example", ""}, {}};
  EXPECT_EQ(Main->Servers, expected);
  // The menu lists the servers last to first: indexes 3, 2, 1, 0 give "", "Gama", "", "Alfa",
  // followed by the separator and the fixed entry.
  EXPECT_EQ(Captions(Main->Servery1),
            QStringList({"", "Gama", "", "Alfa", "-", QString::fromUtf8("Připojit na KvR!")}));
  // Four server entries on top of the seven fixed ones.
  EXPECT_EQ(Main->PopupMenu2->actions().size(), 4 + 7);
}

// A damaged store is set aside: one message says where, and the start goes on as a first
// start, with no error box.
TEST_F(Startup, DamagedStoreIsSetAsideAndTheStartGoesOn) {
  // Well formed except for "zz", which is not hexadecimal and so cannot be a dword.
  const std::string damaged = "WINE REGISTRY Version 2\n\n[Software\\\\Kv]\n\"v\"=dword:zz\n";
  WriteFile(home.UserReg(), damaged);
  Start();
  ASSERT_EQ(answerer.calls.size(), 1u);
  EXPECT_EQ(answerer.calls[0].kind, "message");
  const QString text = answerer.calls[0].text;
  // The message must name the store's own path with ".damaged-" added. The full name of the
  // set-aside copy is then cut out up to the end of its line, which needs a valid position.
  const qsizetype at = text.indexOf(QString::fromStdString(home.UserReg().string()) + ".damaged-");
  ASSERT_GE(at, 0) << text.toStdString();
  const std::string aside = text.mid(at).section('\n', 0, 0).toStdString();
  EXPECT_EQ(ReadFile(aside), damaged);
  TRegistry reg(KEY_READ);
  ASSERT_TRUE(reg.OpenKey(A((kRoot + "umístění").c_str()), false));  // the first-start record
  EXPECT_FALSE(Main->State.SettingsSaved);
}

// With no tray to bring it back from, a hidden start would lose the window: it is shown.
TEST_F(Startup, HiddenStartWithoutATrayShowsTheWindow) {
  // Overrides the tray that SetUp() provides, and has to come before Start(). The stored option is
  // still loaded as StartMinimized; only its effect on ShowMainForm is dropped.
  SetTrayAvailableForTests(false);
  PutKey(kRoot + "CheckBox6", {{"Boolean", 1}});
  Start();
  EXPECT_EQ(answerer.calls.size(), 0u);
  EXPECT_TRUE(Main->State.StartMinimized);
  EXPECT_TRUE(Application::Instance().ShowMainForm);
}

// A value that cannot be read stops the start-up with the error box; the windows are still
// made, the menus keep their stored items and the window is shown even with a hidden start.
TEST_F(Startup, BrokenValueStopsTheStartupWithTheErrorBox) {
  const struct {
    const char* what;
    std::function<void()> store;
    const char* error;  // null: the control case, nothing broken
  } cases[] = {
      {"complete",
       [] {
         PutKey(kRoot + "Form", {{"Maximized", 0}});
       },
       nullptr},
      {"Form without Maximized", [] {}, "Failed to get data for 'Maximized'"},
      {"negative count",
       [] {
         PutKey(kRoot, {{"počet", -1}});
       },
       "Range check error"},
      {"count as text",
       [] {
         PutKey(kRoot, {{"počet", "1"}});
       },
       "Invalid data type for 'počet'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty store, so a broken value from the previous one cannot stop
    // this start as well.
    std::filesystem::remove(home.UserReg());
    answerer.calls.clear();
    Application::Instance().ShowMainForm = true;
    PutKey(kRoot, {{"počet", 1}});
    PutKey(kRoot + "Listview0",
           {{"name", "Alfa"}, {"server", "alfa.example"}, {"file", "C:\\a.exe"}});
    PutKey(kRoot + "CheckBox6", {{"Boolean", 1}});  // start hidden
    // "Maximized" is left out on purpose: that alone is the fault of the second case. The control
    // case adds it to this same key, and its expected size of 420 by 310 relies on these values
    // staying. The two count cases lack it too, yet expect the count's error, so the count must be
    // read first.
    PutKey(kRoot + "Form", {{"Top", 120}, {"Left", 60}, {"Height", 310}, {"Width", 420}});
    c.store();
    Start();

    if (!c.error) {
      EXPECT_EQ(answerer.calls.size(), 0u);
      EXPECT_FALSE(Application::Instance().ShowMainForm);
      // One server, the separator and the connect entry.
      EXPECT_EQ(Captions(Main->Servery1).size(), 3);
      EXPECT_EQ(Main->PopupMenu2->actions().size(), 1 + 7);
      EXPECT_EQ(Main->MainMenu1->actions().size(), 3);  // Pipojit1 moved to the corner
      EXPECT_NE(Main->MainMenu1->cornerWidget(Qt::TopRightCorner), nullptr);
      EXPECT_EQ(Main->geometry().size(), QSize(420, 310));
      continue;
    }
    ASSERT_EQ(answerer.calls.size(), 1u);
    EXPECT_EQ(answerer.calls[0].kind, "error");
    EXPECT_EQ(answerer.calls[0].text, QString::fromUtf8(c.error));
    EXPECT_TRUE(Application::Instance().ShowMainForm);
    // Empty in every broken case, even where the count and the server entry are valid and only the
    // Form key fails.
    EXPECT_TRUE(Main->Servery1->actions().isEmpty());
    // "Připojit na KvR!" at the bar's end all the same, with its caption and picture.
    EXPECT_EQ(Main->MainMenu1->actions().size(), 3);
    ASSERT_NE(Main->MainMenu1->cornerWidget(Qt::TopRightCorner), nullptr);
    EXPECT_EQ(RightJustifiedMenuBarItem(Main->MainMenu1), Main->Pipojit1);
    EXPECT_EQ(Main->Pipojit1->text(), QString::fromUtf8("Připojit na KvR!"));
    EXPECT_FALSE(Main->Pipojit1->icon().isNull());
    // The tray menu as stored: its "Nastavení" opens the Settings dialog without blocking.
    EXPECT_EQ(Captions(Main->PopupMenu2),
              QStringList({QString::fromUtf8("Připojit na KvR"), "-", "O Programu",
                           QString::fromUtf8("Nastavení"), "Shovat", "Zobrazit", "Konec"}));
    // If the dialog opened modally, trigger() would not return until it closed. The zero timer
    // would then fire inside that nested loop, note the block and close the dialog, so the test
    // fails instead of hanging. Without a modal loop, trigger() returns before the timer has
    // fired.
    bool blocked = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      if (!Form3->Modal()) return;
      blocked = true;
      Form3->Close();
    });
    guard.start(0);
    // Index 3 is "Nastavení", counting the separator at index 1, as the caption list above has
    // confirmed.
    Main->PopupMenu2->actions()[3]->trigger();
    EXPECT_FALSE(blocked);
    EXPECT_TRUE(Form3->isVisible());
    Form3->hide();
    QApplication::processEvents();
  }
}

TEST_F(Startup, SkinKeyWithAndWithoutItsValue) {
  const std::string sheet = "QWidget { color: rgb(1, 2, 3); }";
  WriteFile(home.DriveC() / "skiny" / "modra.skn", sheet);
  const struct {
    const char* what;
    std::function<void()> store;
    bool active;
    QString styleSheet;
  } cases[] = {
      {"no key", [] {}, false, ""},
      {"key without the value",
       [] {
         PutKey(kRoot + "skiny", {{"Edit5", "C:\\skiny\\modra.skn"}});
       },
       false, ""},
      {"value naming a skin",
       [] {
         PutKey(kRoot + "skiny", {{"skiny", "C:\\skiny\\modra.skn"}});
       },
       true, QString::fromStdString(sheet)},
      {"value naming no file",
       [] {
         PutKey(kRoot + "skiny", {{"skiny", "C:\\skiny\\chybi.skn"}});
       },
       true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.store();
    Start();
    // Active follows the presence of the "skiny" value, not the success of loading: a path to no
    // file still gives an active skin with an empty sheet, while "Edit5" alone switches nothing
    // on.
    EXPECT_EQ(Main->SkinData1->Active(), c.active);
    EXPECT_EQ(qApp->styleSheet(), c.styleSheet);
    EXPECT_EQ(answerer.calls.size(), 0u);
    // The sheet and the store both outlast a window set, so they are cleared for the next case,
    // which may expect an empty sheet.
    qApp->setStyleSheet(QString());
    std::filesystem::remove(home.UserReg());
  }
}

TEST_F(Startup, InstallerRecordIsReadOnlyBeforeTheFirstSave) {
  // Stops after "#arch=" so that each case completes it with win32 or win64. In the 64-bit prefix
  // the record sits under Wow6432Node.
  const std::string header =
      "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=";
  const std::string record = "\"InstallPath\"=\"C:\\\\Hry\\\\WoW\\\\\"\n";
  const struct {
    const char* what;
    std::string systemReg;  // empty: no machine store
    bool saved;
    AnsiString folder;
  } cases[] = {
      {"32-bit prefix",
       header + "win32\n\n[Software\\\\Blizzard Entertainment\\\\World of Warcraft] 1\n" + record,
       false, "C:\\Hry\\WoW\\"},
      {"64-bit prefix",
       header +
           "win64\n\n[Software\\\\Wow6432Node\\\\Blizzard Entertainment\\\\World of Warcraft] 1\n" +
           record,
       false, "C:\\Hry\\WoW\\"},
      {"no record", "", false, ""},
      {"after the first save",
       header + "win32\n\n[Software\\\\Blizzard Entertainment\\\\World of Warcraft] 1\n" + record,
       true, "D:\\ulozeno\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(home.UserReg());
    // Without this, the "no record" case would find the machine store of the case before it.
    std::filesystem::remove(home.Prefix() / "system.reg");
    if (!c.systemReg.empty()) WriteFile(home.Prefix() / "system.reg", c.systemReg);
    // Stored in every case, yet expected only after the first save. The "no record" case expects
    // an empty folder, which shows that this value is ignored until then.
    PutKey(kRoot + "wow", {{"umístění", "D:\\ulozeno\\"}});
    PutKey(kRoot + "CheckBox2", {{"Boolean", c.saved}});
    Start();
    EXPECT_EQ(Main->State.SettingsSaved, c.saved);
    EXPECT_EQ(Main->State.GameFolder, c.folder);
    EXPECT_EQ(Form3->Edit1->text().toStdString(), ToUtf8(c.folder).str());
  }
}

TEST_F(Startup, NamesInOtherLetterCaseMeetTheirValues) {
  WriteFile(home.DriveC() / "skiny" / "modra.skn", "QLabel { color: red; }");
  const std::string root = "\\SOFTWARE\\QUILLBYTE\\KELVARRA CLIENT PACK\\";
  // The capital Č, like Í and Ě in "UMÍSTĚNÍ" below, means that matching has to fold letters
  // beyond ASCII.
  PutKey(root, {{"POČET", 1}});
  PutKey(root + "LISTVIEW0", {{"NAME", "Alfa"}, {"Server", "alfa.example"}, {"FILE", "C:\\a.exe"}});
  PutKey(root + "SKINY", {{"Skiny", "C:\\skiny\\modra.skn"}});
  PutKey(root + "WOW", {{"UMÍSTĚNÍ", "D:\\hra\\"}});
  PutKey(root + "checkbox2", {{"BOOLEAN", 1}});
  PutKey(root + "CheckBox4", {{"boolean", 1}});
  PutKey(root + "FORM",
         {{"TOP", 120}, {"left", 60}, {"HEIGHT", 310}, {"width", 420}, {"MAXIMIZED", 1}});
  Start();
  EXPECT_EQ(answerer.calls.size(), 0u);
  EXPECT_EQ(Main->Servers, TServerList({{"Alfa", "alfa.example", "C:\\a.exe"}}));
  EXPECT_TRUE(Main->SkinData1->Active());
  EXPECT_EQ(qApp->styleSheet(), "QLabel { color: red; }");
  EXPECT_TRUE(Main->State.SettingsSaved);
  EXPECT_TRUE(Main->State.CloseAfterLaunch);
  EXPECT_EQ(Main->State.GameFolder, "D:\\hra\\");  // the stored folder: saved before
  EXPECT_TRUE(Main->isMaximized());
  // The window is maximized, so the stored size shows only in the geometry it would return to.
  EXPECT_EQ(Main->normalGeometry().size(), QSize(420, 310));
}

}  // namespace
}  // namespace kv::test
