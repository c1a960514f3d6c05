// The Settings dialog on real widgets (offscreen) against a real store file in a private home.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QToolTip>
#include <filesystem>

#include "core/constants.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/text_field.h"
#include "platform/paths.h"
#include "platform/store/registry.h"
#include "tests/gui/dialog_windows.h"
#include "tests/support/env_var.h"
#include "tests/support/store_seed.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// Ends in a backslash, which the tests rely on when they append "wow.exe". WriteInstallerRecord
// spells out the same folder by hand, so the two have to change together.
const char* kInstallPath = "C:\\Games\\World of Warcraft\\";

// The game installer's record in the prefix's machine registry.
void WriteInstallerRecord(const TempHome& home) {
  // Backslashes are escaped twice here, once for C++ and once for the registry file: four in the
  // source are two in the file and one in the value read back. The result has to equal
  // kInstallPath character for character, closing backslash included.
  WriteFile(home.Prefix() / "system.reg",
            "WINE REGISTRY Version 2\n"
            ";; All keys relative to \\\\Machine\n\n"
            "#arch=win32\n\n"
            "[Software\\\\Blizzard Entertainment\\\\World of Warcraft] 1700000000\n"
            "\"InstallPath\"=\"C:\\\\Games\\\\World of Warcraft\\\\\"\n");
}

// A key that starts with a backslash is taken as a complete key, any other goes through
// SettingsKey. The two markers keep three outcomes apart: no key, a key without this value, and a
// value that is stored but empty, which comes back as "". Opening with false keeps the check
// itself from creating the key it looks for.
AnsiString StoredString(const char* key, const AnsiString& name) {
  TRegistry reg(KEY_READ);
  if (!reg.OpenKey(key[0] == '\\' ? AnsiString(key) : SettingsKey(key), false)) return "<no key>";
  if (!reg.ValueExists(name)) return "<no value>";
  return reg.ReadString(name);
}

// Each flag has a key of its own, with the state in a value named "Boolean". The open is checked
// with EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
bool StoredFlag(const char* key) {
  TRegistry reg(KEY_READ);
  EXPECT_TRUE(reg.OpenKey(SettingsKey(key), false)) << key;
  return reg.ReadBool("Boolean");
}

// The number of rows at the last save, kept in the settings root itself; the rows lie in numbered
// keys beside it, starting with Listview0.
int StoredCount() {
  TRegistry reg(KEY_READ);
  EXPECT_TRUE(reg.OpenKey(SettingsRoot(), false));
  return reg.ReadInteger(A("počet"));
}

// What a menu shows and does, item by item: everything a rebuild may leave behind.
std::string Items(const QMenu* menu) {
  // One line per action, so that two menus can be compared as text. Each arg call fills the lowest
  // numbers still open: the first takes %1 to %3, the second %4 to %7, then one each, so the calls
  // must stay in the order of the format. A plain enabled item "A" with Tag 0 and kvCommand 5
  // gives "item|A|A||0|5". A property that was not set reads as 0.
  QStringList items;
  for (const QAction* a : menu->actions())
    items << QString("%1|%2|%3|%4%5%6%7|%8|%9")
                 .arg(a->isSeparator() ? "-" : "item", a->text(), a->iconText())
                 .arg(a->icon().isNull() ? "" : "picture", a->isEnabled() ? "" : " disabled",
                      a->isVisible() ? "" : " hidden", a->isCheckable() ? " checkable" : "")
                 .arg(a->property("Tag").toInt())
                 .arg(a->property("kvCommand").toInt());
  return items.join('\n').toStdString();
}

// The three columns are name, server address and file to start. The index must name an existing
// row: topLevelItem returns null for any other, and the result is read at once.
QStringList Row(QTreeWidget* list, int i) {
  const QTreeWidgetItem* row = list->topLevelItem(i);
  return {row->text(0), row->text(1), row->text(2)};
}

// Common ground of the tests below. Steps passed to Settings run while the dialog is showing;
// answerer.choices is the queue of replies the choosers will get, and answerer.calls keeps what
// each chooser or error message was asked to show. What a test checks after Settings returns is
// the state the dialog left behind.
class SettingsDialog : public WindowsTest {
 protected:
  // Replaces only the list in memory. The dialog takes its rows from there when it is shown, but
  // the menus are not rebuilt and the store is not written, so a test that looks at the menus
  // first has to build them itself.
  void SetServers(const TServerList& servers) { Main->Servers = servers; }
  // The server items of the Servery menu: all but its separator and connect entry.
  QList<QAction*> ServerItems() const {
    // The servers come first in the menu, so dropping the last two actions leaves them: three
    // actions mean one server, two mean none. The menu must hold both closing entries, because mid
    // with a length of -1 would return the whole list.
    QList<QAction*> items = Main->Servery1->actions();
    return items.mid(0, items.size() - 2);
  }
};

// ---- the game folder ---------------------------------------------------------------------

class InstallerDialog : public SettingsDialog {
 protected:
  // The record has to be on disk before the base class sets up the windows, since the dialog
  // already reads the installer's folder when it is created.
  void SetUp() override {
    WriteInstallerRecord(home);
    SettingsDialog::SetUp();
  }
};

// SettingsSaved is false here and stays false after a save, and while it is false an activation
// prefers the installer's folder to the stored one. So "D:\Other\" reaches the store and memory,
// and yet the next showing has kInstallPath again. Only after Restart does the stored folder win.
TEST_F(InstallerDialog, BeforeTheFirstSaveEveryActivationShowsTheInstallerFolderAgain) {
  ASSERT_FALSE(Main->State.SettingsSaved);
  EXPECT_EQ(settings->Edit1->text(), kInstallPath);  // creation
  Settings([&] {
    EXPECT_TRUE(Main->State.SettingsDialogShown);
    EXPECT_EQ(settings->Edit1->text(), kInstallPath);
    settings->Edit1->setText("D:\\Other\\");
    settings->Button1->click();
  });
  EXPECT_EQ(StoredString("wow", A("umístění")), "D:\\Other\\");
  EXPECT_EQ(Main->State.GameFolder, "D:\\Other\\");
  EXPECT_FALSE(Main->State.SettingsSaved);  // for the whole run

  // Same run: the installer's folder comes back, and a second save stores it.
  Settings([&] {
    EXPECT_EQ(settings->Edit1->text(), kInstallPath);
    settings->Button1->click();
  });
  EXPECT_EQ(StoredString("wow", A("umístění")), kInstallPath);

  // A direct activation (focus coming back from another window) reads it again too.
  Settings([&] {
    settings->Edit1->setText("E:\\Typed\\");
    settings->FormActivate();
    EXPECT_EQ(settings->Edit1->text(), kInstallPath);
    // Typed a second time because the activation has just replaced it. Without this the save would
    // store kInstallPath, and the checks after the restart could not tell the stored folder from
    // the installer's.
    settings->Edit1->setText("E:\\Typed\\");
    settings->Button1->click();
  });

  // From the next start on, the stored folder.
  Restart();
  // The installer's record is still in the prefix at this point, so seeing the typed folder below
  // proves that the stored value now takes precedence over it.
  EXPECT_TRUE(Main->State.SettingsSaved);
  EXPECT_EQ(settings->Edit1->text(), "E:\\Typed\\");
  Settings([&] { EXPECT_EQ(settings->Edit1->text(), "E:\\Typed\\"); });
}

TEST_F(InstallerDialog, FindButtonsReadTheInstallerRecord) {
  Settings([&] {
    settings->Edit1->clear();
    settings->Button3->click();
    EXPECT_EQ(settings->Edit1->text(), kInstallPath);
    // Adds a row and selects it. Button8 fills only Edit4; the row's third column follows because
    // a change of the field is passed on to the selected row.
    settings->Button5->click();
    settings->Edit4->clear();
    settings->Button8->click();
    EXPECT_EQ(settings->Edit4->text(), QString(kInstallPath) + "wow.exe");
    EXPECT_EQ(Row(settings->ListView1, 0)[2], QString(kInstallPath) + "wow.exe");
  });
}

TEST_F(SettingsDialog, FindButtonsWithoutInstallerRecord) {
  Settings([&] {
    // The leftover "X" shows that a failed search empties the field instead of leaving it alone.
    // With an empty folder the file name stands by itself, "" + "wow.exe".
    settings->Edit1->setText("X");
    settings->Button3->click();
    EXPECT_EQ(settings->Edit1->text(), "");
    settings->Button8->click();
    EXPECT_EQ(settings->Edit4->text(), "wow.exe");
  });
}

// The browser's answer gets a backslash appended without a look at its end: "C:\Games\WoW" becomes
// "C:\Games\WoW\", while "C:\", which already has one, ends up with two. A host path inside drive
// C: is first turned into its Windows form.
TEST_F(SettingsDialog, FolderBrowserStartsAtMydirAndADriveRootGivesTwoBackslashes) {
  fs::create_directories(home.DriveC() / "MYDIR");
  fs::create_directories(home.DriveC() / "Games" / "WoW");
  struct Case {
    QString chosen;
    QString edit1;
  } cases[] = {
      {"C:\\", "C:\\\\"},
      {"C:\\Games\\WoW", "C:\\Games\\WoW\\"},
      {QString::fromStdString((home.DriveC() / "Games").string()), "C:\\Games\\"},  // host path
  };
  Settings([&] {
    for (const Case& c : cases) {
      // One answer for one click. The queue must be empty again after the loop, because the
      // cancelled case below depends on it.
      answerer.choices = {c.chosen};
      settings->Button4->click();
      EXPECT_EQ(settings->Edit1->text(), c.edit1) << c.chosen.toStdString();
    }
    EXPECT_EQ(answerer.calls.back().text, QString::fromUtf8("Vyberte složku s WoW"));
    // Edit1 held "C:\Games\WoW\" when this last call was made, so the starting folder does not
    // follow the field.
    EXPECT_EQ(answerer.calls.back().offered, "C:\\MYDIR");

    // Cancelled: nothing changes.
    settings->Button4->click();  // empty queue: cancelled
    EXPECT_EQ(settings->Edit1->text(), "C:\\Games\\");
  });
}

// The choosers reach every folder of the machine: one that no drive maps is taken as its host
// path, and so is one inside a Wine prefix of its own (even where drive Z: maps it), where
// the game then runs; with no prefix at all they open in the home folder.
TEST_F(SettingsDialog, ChoosersReachFoldersOutsideEveryDrive) {
  // Two folders outside the launcher's own prefix: a plain one, and a game inside another prefix
  // with its own drive_c and system.reg. Both have to come back as host paths with a closing
  // slash, not as drive paths with a backslash.
  const fs::path outside = home.Root() / "Hry mimo disky";
  const fs::path ownPrefix = home.Root() / "Games" / "wow";
  const fs::path ownGame = ownPrefix / "drive_c" / "WoW";
  fs::create_directories(outside);
  fs::create_directories(ownGame);
  WriteFile(ownPrefix / "system.reg", "WINE REGISTRY Version 2\n");
  WriteFile(outside / "wow.exe", "");
  WriteFile(outside / "modra.skn", "");
  const QString out = QString::fromStdString(outside.string());
  // With Z: gone no drive letter can express the plain folder, so the host path is the only form
  // left for it.
  fs::remove(home.Prefix() / "dosdevices" / "z:");  // only drive C: is left
  Settings([&] {
    // Taken in order by the two clicks that follow, first the game in its own prefix, then the
    // plain folder.
    answerer.choices = {QString::fromStdString(ownGame.string()), out};
    settings->Button4->click();
    EXPECT_EQ(settings->Edit1->text(), QString::fromStdString(ownGame.string()) + "/");
    settings->Button4->click();
    EXPECT_EQ(settings->Edit1->text(), out + "/");

    answerer.choices = {out + "/wow.exe", out + "/modra.skn"};
    settings->PageControl1->setCurrentWidget(settings->TabSheet2);
    settings->Button5->click();  // a row for Edit4 to reach
    settings->Button7->click();
    EXPECT_EQ(settings->Edit4->text(), out + "/wow.exe");
    settings->PageControl1->setCurrentWidget(settings->TabSheet1);
    // Edit5 is disabled while the skin box is off, so the box is ticked before a skin is chosen.
    settings->CheckBox3->click();
    settings->Button10->click();
    EXPECT_EQ(settings->Edit5->text(), out + "/modra.skn");

    // No prefix at all: the browser still opens, in the home folder.
    fs::remove_all(home.Prefix());
    answerer.choices = {out};
    settings->Button4->click();
    EXPECT_EQ(answerer.calls.back().offered, QString::fromStdString(home.Root().string()));
    EXPECT_EQ(settings->Edit1->text(), out + "/");
  });
}

// The "Wine" tab after the two tabs: the launcher's prefix and Wine program, offered from
// what Lutris, Bottles and Heroic keep, chosen or typed, stored as host paths and shown again
// at the next start; the stored setup is what the launcher starts Wine with while the
// environment names none.
TEST_F(SettingsDialog, WineTabStoresAndRestoresThePrefixAndTheProgram) {
  // Pointing XDG_DATA_HOME into the private home keeps the programs' data of the real user out of
  // the lists. The variable must stay set for the whole test, as the dialog is opened again
  // further down.
  const fs::path data = home.Root() / "data";
  EnvVar dataHome("XDG_DATA_HOME", data.string());
  const fs::path lutrisPrefix = home.Root() / "Games" / "world-of-warcraft";
  const fs::path bottle = data / "bottles" / "bottles" / "WoW";
  const fs::path heroicPrefix = home.Root() / "Games" / "Heroic" / "Prefixes" / "wow";
  for (const fs::path& prefix : {lutrisPrefix, bottle, heroicPrefix}) {
    fs::create_directories(prefix / "drive_c");
    WriteFile(prefix / "system.reg", "WINE REGISTRY Version 2\n");
  }
  // Has a drive_c but no system.reg, so it must not be offered although it lies in the same Games
  // folder as a real prefix. The exact list comparison below would show it.
  fs::create_directories(home.Root() / "Games" / "not-a-prefix" / "drive_c");
  // The two programs nest their runners differently: Lutris has a "wine" folder between "runners"
  // and the build, Bottles puts the build directly under "runners".
  const fs::path lutrisWine = data / "lutris" / "runners" / "wine" / "wine-ge-8" / "bin" / "wine";
  const fs::path bottlesWine = data / "bottles" / "runners" / "caffe-7" / "bin" / "wine";
  for (const fs::path& wine : {lutrisWine, bottlesWine}) WriteProgram(wine, "#!/bin/sh\n");
  const auto q = [](const fs::path& p) { return QString::fromStdString(p.string()); };
  const auto items = [](QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  };

  Settings([&] {
    EXPECT_EQ(settings->PageControl1->count(), 3);
    EXPECT_EQ(settings->PageControl1->tabText(2), "Wine");
    // Both expected lists stand in the byte order of their paths, capitals first: Games before
    // data, Heroic before world-of-warcraft, bottles before lutris. The comparison is exact, so
    // order counts as well as content.
    EXPECT_EQ(items(settings->ComboBox1), (QStringList{q(heroicPrefix), q(lutrisPrefix), q(bottle)}));
    EXPECT_EQ(items(settings->ComboBox2), (QStringList{q(bottlesWine), q(lutrisWine)}));
    EXPECT_EQ(settings->ComboBox1->currentText(), "");  // nothing stored: the defaults

    // The slash at the end of the chosen prefix is there on purpose: the field and the store must
    // hold the path without it.
    answerer.choices = {q(lutrisPrefix) + "/", q(lutrisWine)};
    settings->Button11->click();
    settings->Button12->click();
    EXPECT_EQ(settings->ComboBox1->currentText(), q(lutrisPrefix));
    EXPECT_EQ(settings->ComboBox2->currentText(), q(lutrisWine));
    settings->Button1->click();
  });
  EXPECT_EQ(StoredString("wine", "Prefix"), lutrisPrefix.string());
  EXPECT_EQ(StoredString("wine", "Program"), lutrisWine.string());
  {
    // The test home names a prefix through the environment, which would hide the stored one. Both
    // variables are removed for this block only and return at its end, which the check after the
    // block depends on.
    EnvVar prefix("WINEPREFIX", std::nullopt), wine("WINE", std::nullopt);
    EXPECT_EQ(WinePrefix().str(), lutrisPrefix.string());
    EXPECT_EQ(WineProgram().str(), lutrisWine.string());
  }
  EXPECT_EQ(WinePrefix().str(), home.Prefix().string());  // the environment wins

  Restart();
  {
    EnvVar prefix("WINEPREFIX", std::nullopt);
    EXPECT_EQ(WinePrefix().str(), lutrisPrefix.string());  // read at start
  }
  Settings([&] {
    EXPECT_EQ(settings->ComboBox1->currentText(), q(lutrisPrefix));
    EXPECT_EQ(settings->ComboBox2->currentText(), q(lutrisWine));
    // An emptied box is stored as an empty string, not removed: the store answers "" below and not
    // "<no value>". An empty prefix then counts as none, and WinePrefix falls back to .wine in the
    // home folder.
    settings->ComboBox1->setCurrentText("");  // typed away: the default again
    settings->Button1->click();
  });
  EXPECT_EQ(StoredString("wine", "Prefix"), "");
  EnvVar prefix("WINEPREFIX", std::nullopt);
  EXPECT_EQ(WinePrefix().str(), (home.Root() / ".wine").string());
}

// ---- the server list ---------------------------------------------------------------------

TEST_F(SettingsDialog, AddGluesTheFolderAndWowExe) {
  // The file column is the text of Edit1 plus "wow.exe" with nothing put between them, so the
  // separator has to be in the folder already. "C:\WoW\" gives "C:\WoW\wow.exe", but "C:\WoW"
  // gives "C:\WoWwow.exe".
  struct Case {
    const char* folder;
    const char* file;
  } cases[] = {{"C:\\WoW\\", "C:\\WoW\\wow.exe"}, {"C:\\WoW", "C:\\WoWwow.exe"}, {"", "wow.exe"}};
  Settings([&] {
    int n = 0;
    for (const Case& c : cases) {
      settings->Edit1->setText(c.folder);
      settings->Button5->click();
      ++n;
      // Fatal, because the next checks read row n - 1, which has to exist.
      ASSERT_EQ(settings->ListView1->topLevelItemCount(), n);
      const QStringList expected = {QString::fromUtf8("Nový"), "Adresa serveru", c.file};
      EXPECT_EQ(Row(settings->ListView1, n - 1), expected);
      // value(0) yields null for an empty selection, so a new row left unselected shows up as a
      // failed comparison and not as a crash.
      EXPECT_EQ(settings->ListView1->selectedItems().value(0),
                settings->ListView1->topLevelItem(n - 1));
      EXPECT_EQ(settings->Edit4->text(), c.file);
      EXPECT_EQ(settings->Edit2->text(), QString::fromUtf8("Nový"));
    }
  });
  EXPECT_TRUE(Main->Servers.empty());  // nothing before a save
}

// The three fields under the list mirror the selected row in both directions: selecting a row
// fills them, and a changed field is written back at once. With no selection a change goes
// nowhere, which the typed text at the start checks on both rows.
TEST_F(SettingsDialog, EditsReachOnlyTheSelectedRowAndComeBackOnDeselection) {
  SetServers({{"A", "a.example", "C:\\a\\wow.exe"}, {"B", "b.example", "C:\\b\\wow.exe"}});
  Settings([&] {
    QTreeWidget* list = settings->ListView1;
    settings->PageControl1->setCurrentWidget(settings->TabSheet2);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    ASSERT_TRUE(list->selectedItems().isEmpty());

    QTest::keyClicks(settings->Edit2, "typed");
    EXPECT_EQ(Row(list, 0)[0], "A");
    EXPECT_EQ(Row(list, 1)[0], "B");

    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_EQ(settings->Edit2->text(), "A");  // selecting replaces the typed text
    EXPECT_EQ(settings->Edit3->text(), "a.example");
    // The cursor stands at the end of the text the selection put in, so the keys append to it:
    // "a.example" becomes "a.example.cz".
    QTest::keyClicks(settings->Edit3, ".cz");
    EXPECT_EQ(Row(list, 0)[1], "a.example.cz");  // live

    // The program's own change of an edit reaches the row too.
    answerer.choices = {"C:\\x\\Wow.exe"};
    // Uses up the only queued answer, so the second click on this button further down finds an
    // empty queue and counts as cancelled.
    settings->Button7->click();
    EXPECT_EQ(Row(list, 0)[2], "C:\\x\\Wow.exe");
    EXPECT_EQ(answerer.calls.back().text,
              QString::fromUtf8("Spustitelné soubory|*.exe|Všechny soubory|*.*"));
    EXPECT_EQ(answerer.calls.back().offered, "C:\\a\\wow.exe");
    settings->Button7->click();  // cancelled
    EXPECT_EQ(settings->Edit4->text(), "C:\\x\\Wow.exe");

    // Selecting B refills the fields while changes of a field still travel to a row. Row 0 must
    // keep its own edited values here; if the refill were written to the old selection, A would
    // take on the name and file of B.
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_EQ(Row(list, 0), (QStringList{"A", "a.example.cz", "C:\\x\\Wow.exe"}));
    EXPECT_EQ(settings->Edit2->text(), "B");
    EXPECT_EQ(settings->Edit4->text(), "C:\\b\\wow.exe");
  });
  EXPECT_EQ(Main->Servers[0].Server, "a.example");  // cancelled
}

// The fields take only what the store holds (code page 1250): Czech text goes in, a pasted
// name in another script is refused as a whole and the field says why, so nothing turns into
// "?" at the next save.
TEST_F(SettingsDialog, FieldsRefuseWhatTheStoreCannotHold) {
  SetServers({{"A", "a.example", "C:\\a\\wow.exe"}});
  Settings([&] {
    settings->PageControl1->setCurrentWidget(settings->TabSheet2);
    settings->ListView1->setCurrentItem(settings->ListView1->topLevelItem(0));
    // Covers the two fields without a row, Edit1 and Edit5, as well as the three tied to the list,
    // because all of them end up in the store.
    for (QLineEdit* edit : {settings->Edit1, settings->Edit2, settings->Edit3, settings->Edit4,
                            settings->Edit5}) {
      SCOPED_TRACE(edit->accessibleName().toStdString());
      edit->setText("x");
      edit->end(false);
      edit->insert(QString::fromUtf8("Příliš žluťoučký"));  // typed, as an input method does
      EXPECT_EQ(edit->text(), QString::fromUtf8("xPříliš žluťoučký"));
      // A hint still showing from earlier would satisfy the wait below, so it is put away before
      // the paste that should bring up a new one.
      QToolTip::hideText();
      // The pasted text begins with a space, which the store could hold. The field must stay
      // without it too, since the refusal covers the whole insertion and not just the letters that
      // do not fit.
      QApplication::clipboard()->setText(QString::fromUtf8(" Сервер"));
      edit->paste();
      EXPECT_EQ(edit->text(), QString::fromUtf8("xPříliš žluťoučký"));
      // Returns as soon as the hint is visible; the five seconds are only the limit for a slow
      // machine.
      EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
      EXPECT_EQ(QToolTip::text(), QString::fromUtf8(AnsiTextRefusal()));
      QToolTip::hideText();
    }
    // Edit2 is tied to the selected row, so the accepted text has reached the first column and the
    // refused paste has left no trace there.
    EXPECT_EQ(Row(settings->ListView1, 0)[0], QString::fromUtf8("xPříliš žluťoučký"));
  });
}

// The list's delete shortcut is Ctrl+P; the plain Delete key must leave all three rows alone.
// Going through the middle row shows that the selected one is removed, not the first or the last.
TEST_F(SettingsDialog, CtrlPDeletesTheSelectedRowTheDeleteKeyDoesNot) {
  SetServers({{"A", "a", "a.exe"}, {"B", "b", "b.exe"}, {"C", "c", "c.exe"}});
  Settings([&] {
    QTreeWidget* list = settings->ListView1;
    settings->PageControl1->setCurrentWidget(settings->TabSheet2);
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->topLevelItemCount(), 3);
    QTest::keyClick(list, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(Row(list, 0)[0], "A");
    EXPECT_EQ(Row(list, 1)[0], "C");
    // A neighbour must not be selected in place of the removed row, or the next click on Button6
    // would delete it as well.
    EXPECT_TRUE(list->selectedItems().isEmpty());
    settings->Button6->click();  // nothing selected: nothing happens
    EXPECT_EQ(list->topLevelItemCount(), 2);
    settings->Vymazatve1->trigger();
    EXPECT_EQ(list->topLevelItemCount(), 0);
  });
  // Rows are the dialog's own until a save, so the launcher still has its three servers after the
  // list was emptied and the dialog left without saving.
  EXPECT_EQ(Main->Servers.size(), 3u);
}

TEST_F(SettingsDialog, SavingAnEmptyListEmptiesServersTheStoreAndTheMenus) {
  SetServers({{"A", "a", "a.exe"}, {"B", "b", "b.exe"}});
  // SetServers does not touch the menus. They are built with two servers first so that the save
  // has something to take out of them.
  Main->BuildServersMenu();
  Main->BuildTrayMenu();
  ASSERT_EQ(ServerItems().size(), 2);
  Settings([&] {
    settings->Button9->click();
    settings->Button1->click();
  });
  EXPECT_FALSE(settings->isVisible());
  EXPECT_TRUE(Main->Servers.empty());
  EXPECT_EQ(StoredCount(), 0);
  EXPECT_EQ(Main->Servery1->actions().size(), 2);  // separator and "Připojit na KvR!"
  EXPECT_EQ(Main->PopupMenu2->actions().size(), 7);
  // The reused items read exactly as a fresh build's, the separators without a name.
  const std::string servery = Items(Main->Servery1), tray = Items(Main->PopupMenu2);
  // Emptying both menus makes the next build start from nothing, which gives the reference for the
  // comparison. actions() returns its own copy of the list, so removing from the menu does not
  // disturb the loop over it.
  for (QMenu* menu : {Main->Servery1, Main->PopupMenu2}) {
    for (QAction* action : menu->actions()) {
      menu->removeAction(action);
      delete action;
    }
  }
  Main->BuildServersMenu();
  Main->BuildTrayMenu();
  EXPECT_EQ(servery, Items(Main->Servery1));
  EXPECT_EQ(tray, Items(Main->PopupMenu2));
  // With no servers the separator comes first. "-||" is its kind followed by an empty text; had it
  // kept a server's name "A", the line would begin "-|A|".
  EXPECT_TRUE(servery.starts_with("-||"));
}

// ---- what activation reloads and what it keeps -------------------------------------------

TEST_F(InstallerDialog, CancelledChangesOfCheckBox6And7StayOthersAreReloaded) {
  // Puts a full set of values into the store, so the later showings have something to reload and
  // the file has content to compare with afterwards.
  Settings([&] { settings->Button1->click(); });  // store the defaults
  const LauncherState before = Main->State;
  const std::string storeBefore = ReadFile(home.UserReg());
  Settings([&] {
    settings->CheckBox6->click();
    settings->CheckBox7->click();
    settings->CheckBox4->click();
    settings->CheckBox1->click();
    settings->RadioButton3->click();
    settings->Edit1->setText("Q:\\");
    settings->Button2->click();  // Storno
  });
  Settings([&] {
    // These two boxes started as off and on, the reverse of what is expected here: activation does
    // not read them again, so the cancelled clicks are still visible. The other controls are back
    // at their stored state.
    EXPECT_TRUE(settings->CheckBox6->isChecked());
    EXPECT_FALSE(settings->CheckBox7->isChecked());
    EXPECT_FALSE(settings->CheckBox4->isChecked());
    EXPECT_TRUE(settings->CheckBox1->isChecked());
    EXPECT_TRUE(settings->RadioButton1->isChecked());
    EXPECT_FALSE(settings->RadioButton3->isChecked());
    EXPECT_EQ(settings->Edit1->text(), kInstallPath);
  });
  // The boxes show the cancelled state, but neither memory nor the store has taken it over. Only a
  // save carries it there.
  EXPECT_EQ(Main->State.StartMinimized, before.StartMinimized);
  EXPECT_EQ(Main->State.MinimizeToTray, before.MinimizeToTray);
  EXPECT_EQ(ReadFile(home.UserReg()), storeBefore);
}

// The skin takes effect as soon as the field or the box changes, independently of saving. "Storno"
// leaves the applied style sheet in place, and it is the next activation that reads the stored
// path and applies that skin again: red saved, blue tried and cancelled, red at the next showing.
TEST_F(SettingsDialog, StornoKeepsTheNewSkinUntilTheNextOpeningAfterASave) {
  const std::string red = "QWidget { color: #aa0000; }";
  const std::string blue = "QWidget { color: #0000aa; }";
  WriteFile(home.DriveC() / "skins" / "red.skn", red);
  WriteFile(home.DriveC() / "skins" / "blue.skn", blue);
  Settings([&] {
    EXPECT_FALSE(settings->Edit5->isEnabled());
    settings->CheckBox3->click();
    EXPECT_TRUE(settings->Edit5->isEnabled());
    EXPECT_TRUE(Main->SkinData1->Active());
    // Each key changes the field and so tries the path typed up to then. Only the complete path
    // names an existing file, and the style sheet has to match that file's text exactly.
    QTest::keyClicks(settings->Edit5, "C:\\skins\\red.skn");  // partial paths load nothing
    EXPECT_EQ(qApp->styleSheet().toStdString(), red);
    settings->Button1->click();
  });
  EXPECT_EQ(StoredString("skiny", "skiny"), "C:\\skins\\red.skn");

  Settings([&] {
    answerer.choices = {"C:\\skins\\blue.skn"};
    settings->Button10->click();
    EXPECT_EQ(answerer.calls.back().text, QString::fromUtf8("Skiny|*.skn|Všechny soubory|*.*"));
    EXPECT_EQ(settings->Edit5->text(), "C:\\skins\\blue.skn");
    EXPECT_EQ(qApp->styleSheet().toStdString(), blue);
    settings->Button2->click();
  });
  EXPECT_EQ(qApp->styleSheet().toStdString(), blue);  // Storno does not undo the skin

  Settings([&] {
    EXPECT_EQ(settings->Edit5->text(), "C:\\skins\\red.skn");
    EXPECT_EQ(qApp->styleSheet().toStdString(), red);
    // Skins off: the file value goes, the field's text stays stored.
    settings->CheckBox3->click();
    EXPECT_FALSE(Main->SkinData1->Active());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    settings->Button1->click();
  });
  // The "skiny" key holds the path in use under "skiny" and the text of the field under "Edit5".
  // Switching skins off removes the first and keeps the second, so the path is still there, greyed
  // out, when the dialog opens again.
  EXPECT_EQ(StoredString("skiny", "skiny"), "<no value>");
  EXPECT_EQ(StoredString("skiny", "Edit5"), "C:\\skins\\red.skn");
  Settings([&] {
    EXPECT_FALSE(settings->CheckBox3->isChecked());
    EXPECT_FALSE(settings->Edit5->isEnabled());
    EXPECT_EQ(settings->Edit5->text(), "C:\\skins\\red.skn");
    EXPECT_FALSE(Main->SkinData1->Active());
  });
}

TEST_F(SettingsDialog, AFailingReadAtActivationKeepsTheEarlierReadsAndSkipsTheSkinBoxHandler) {
  // Stored as on, against the default of RadioButton1, so that the check below can tell a value
  // that was really read from an untouched control.
  PutFlag("RadioButton2", true);
  {
    TRegistry reg(KEY_ALL_ACCESS);
    // Creating the key without its "Boolean" value lets the open succeed and the read fail. The
    // block releases the registry object before the dialog starts reading.
    ASSERT_TRUE(reg.OpenKey(SettingsKey("CheckBox4"), true));  // a key without its value
  }
  Settings([&] {
    ASSERT_EQ(answerer.Count("error"), 1);
    EXPECT_EQ(answerer.calls.back().text.toStdString(), "Failed to get data for 'Boolean'");
    EXPECT_TRUE(settings->RadioButton2->isChecked());
    EXPECT_FALSE(settings->RadioButton1->isChecked());
    EXPECT_TRUE(Main->State.SettingsDialogShown);
    // The skin box's handler did not run after the failure: the field keeps its state.
    EXPECT_FALSE(settings->CheckBox3->isChecked());
    // On an ordinary first showing with skins off this field is disabled by the box's handler.
    // Here it is still enabled, which is the sign that activation stopped before reaching the
    // handler.
    EXPECT_TRUE(settings->Edit5->isEnabled());
  });
}

// ---- saving ------------------------------------------------------------------------------

TEST_F(SettingsDialog, SaveWritesMemoryStoreListAndAutostart) {
  // Most of the controls are set against their defaults, so a value that was not written would
  // show. Edit1 comes before Button5 because the new row builds its file name from it:
  // "C:\Hry\WoW\" + "wow.exe".
  Settings([&] {
    settings->Edit1->setText("C:\\Hry\\WoW\\");
    settings->CheckBox4->setChecked(true);
    settings->CheckBox5->setChecked(false);
    settings->CheckBox6->setChecked(true);
    settings->CheckBox7->setChecked(false);
    settings->RadioButton2->setChecked(true);
    settings->Edit5->setText("C:\\none.skn");
    settings->Button5->click();
    settings->Edit2->clear();
    QTest::keyClicks(settings->Edit2, "Mine!");
    settings->Button1->click();
  });
  EXPECT_FALSE(settings->isVisible());

  const LauncherState& s = Main->State;
  EXPECT_EQ(s.GameFolder, "C:\\Hry\\WoW\\");
  EXPECT_TRUE(s.CloseAfterLaunch);
  EXPECT_FALSE(s.CheckForUpdates);
  EXPECT_TRUE(s.StartMinimized);
  EXPECT_FALSE(s.MinimizeToTray);
  EXPECT_FALSE(s.ShowNewsAtStart);
  EXPECT_TRUE(s.ShowOnlineAtStart);
  // The tray icon carries its own copy of this setting, which the save has to update along with
  // the state.
  EXPECT_FALSE(Main->CoolTrayIcon1->MinimizeToTray);
  ASSERT_EQ(Main->Servers.size(), 1u);
  EXPECT_EQ(Main->Servers[0], (TServerEntry{"Mine!", "Adresa serveru", "C:\\Hry\\WoW\\wow.exe"}));
  ASSERT_EQ(ServerItems().size(), 1);
  EXPECT_EQ(ServerItems()[0]->text(), "Mine!");

  EXPECT_EQ(StoredString("wow", A("umístění")), "C:\\Hry\\WoW\\");
  // Skins are off here, so the path is kept only as the text of the field. The missing file behind
  // it plays no part.
  EXPECT_EQ(StoredString("skiny", "Edit5"), "C:\\none.skn");
  EXPECT_EQ(StoredString("skiny", "skiny"), "<no value>");
  const std::pair<const char*, bool> flags[] = {
      {"skiny", false},    {"RadioButton1", false}, {"RadioButton2", true}, {"RadioButton3", false},
      {"CheckBox1", true}, {"CheckBox2", true},     {"CheckBox4", true},    {"CheckBox5", false},
      {"CheckBox6", true}, {"CheckBox7", false}};
  for (const auto& [key, value] : flags) EXPECT_EQ(StoredFlag(key), value) << key;
  EXPECT_EQ(StoredCount(), 1);
  EXPECT_EQ(StoredString("Listview0", "name"), "Mine!");

  // The start-up value and its desktop entry, then both gone when the box is cleared.
  const fs::path entry = home.ConfigHome() / "autostart" / "ClientKvR.desktop";
  const AnsiString program = ProgramPath().text();
  const AnsiString run = StoredString(RunKey, "ClientKvR");
  // The command is quoted only if the program's path contains a space: /opt/kvr/client stays as it
  // is, /opt/my kvr/client is stored in double quotes.
  EXPECT_EQ(run, program.find(' ') == AnsiString::npos ? program : '"' + program + '"');
  EXPECT_TRUE(fs::exists(entry));
  Settings([&] {
    settings->CheckBox1->setChecked(false);
    settings->Button1->click();
  });
  EXPECT_EQ(StoredString(RunKey, "ClientKvR"), "<no value>");
  EXPECT_FALSE(fs::exists(entry));
}

// Enter saves from the two fields outside the server list and from the dialog itself, but not from
// the list or Edit2, where it would otherwise end the editing of a server too early.
TEST_F(SettingsDialog, EnterInEdit1Edit5OrOnTheDialogSavesNotInOtherEdits) {
  struct Case {
    const char* name;
    std::function<QWidget*(TForm3*)> target;  // null: the dialog with no focused control
    bool saves;
  } cases[] = {
      {"Edit1", [](TForm3* f) { return f->Edit1; }, true},
      {"Edit5", [](TForm3* f) { return f->Edit5; }, true},
      {"dialog", [](TForm3*) { return nullptr; }, true},
      {"Edit2", [](TForm3* f) { return f->Edit2; }, false},
      {"list", [](TForm3* f) { return f->ListView1; }, false},
  };
  for (const Case& c : cases) {
    bool stillOpen = false;
    Settings([&] {
      // A case that saves leaves the box ticked for the following ones, so it is clicked only when
      // it is off; a plain click would switch it off again in the second case and disable Edit5.
      if (!settings->CheckBox3->isChecked()) settings->CheckBox3->click();  // enables Edit5
      // A different folder in each case lets the store tell which case saved last. After "Edit2"
      // it must not read "C:\Edit2\".
      settings->Edit1->setText(QString("C:\\") + c.name + "\\");
      QWidget* target = c.target(settings);
      if (target) {
        // The field's page has to be in front before the field can take the focus. This works
        // because each target sits directly on its tab page.
        settings->PageControl1->setCurrentWidget(target->parentWidget());
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
      } else {
        // Some control may have the focus after the dialog opens. It is taken away so that the key
        // is handled by the dialog alone.
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        QTest::keyClick(settings, Qt::Key_Return);
      }
      stillOpen = settings->isVisible();
    });
    EXPECT_EQ(stillOpen, !c.saves) << c.name;
    const AnsiString stored = StoredString("wow", A("umístění"));
    if (c.saves)
      EXPECT_EQ(stored, std::string("C:\\") + c.name + "\\") << c.name;
    else
      EXPECT_NE(stored, std::string("C:\\") + c.name + "\\") << c.name;
  }
}

// A focused button takes Enter (the keypad's too) as it takes Space; Escape from any control
// does what "Storno" does. (The desktop test saves with Enter on "Uložit" and cancels with
// Escape on a check box.)
TEST_F(SettingsDialog, AFocusedButtonTakesEnterAndEscapeCancelsFromAnyControl) {
  struct Case {
    const char* name;
    std::function<QWidget*(TForm3*)> target;
    Qt::Key key;
    bool closes;
    int rowsAdded;
  } cases[] = {
      {"Enter on Přidat", [](TForm3* f) { return f->Button5; }, Qt::Key_Return, false, 1},
      {"keypad Enter on Přidat", [](TForm3* f) { return f->Button5; }, Qt::Key_Enter, false, 1},
      {"Enter on Storno", [](TForm3* f) { return f->Button2; }, Qt::Key_Return, true, 0},
      {"Escape in the list", [](TForm3* f) { return f->ListView1; }, Qt::Key_Escape, true, 0},
      {"Escape in Edit1", [](TForm3* f) { return f->Edit1; }, Qt::Key_Escape, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool stillOpen = false;
    // A failed ASSERT inside the steps leaves only the lambda, not the test. Starting at -1 makes
    // the row check below fail in that case too, as no list has that many rows.
    int rows = -1;
    Settings([&] {
      settings->Edit1->setText("C:\\Unsaved\\");
      QWidget* target = c.target(settings);
      settings->PageControl1->setCurrentWidget(target->parentWidget());
      target->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(target->hasFocus());
      // Keypad Enter is a key code of its own and arrives with the keypad modifier on a real
      // keyboard, so the test sends both.
      QTest::keyClick(target, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      stillOpen = settings->isVisible();
      rows = settings->ListView1->topLevelItemCount();
    });
    EXPECT_EQ(stillOpen, !c.closes);
    EXPECT_EQ(rows, c.rowsAdded);  // the list starts empty at every showing
    // The key itself must be missing, which holds only if no case up to this one has saved. This
    // is stricter than comparing the stored folder with "C:\Unsaved\".
    EXPECT_EQ(StoredString("wow", A("umístění")), "<no key>");
  }
}

TEST_F(SettingsDialog, AFailingStoreWriteKeepsTheDialogOpenAndTheMenusOnTheNewList) {
  SetServers({{"A", "a", "a.exe"}, {"B", "b", "b.exe"}, {"C", "c", "c.exe"}});
  Main->BuildServersMenu();
  Main->BuildTrayMenu();
  Settings([&] {
    // Row 0 is A at first; once it is gone, the click without a selection does nothing and row 0
    // is B. Removing that leaves C, the server that used to be last.
    settings->ListView1->setCurrentItem(settings->ListView1->topLevelItem(0));
    settings->Button6->click();
    settings->Button6->click();  // nothing selected now
    settings->ListView1->setCurrentItem(settings->ListView1->topLevelItem(0));
    settings->Button6->click();
    ASSERT_EQ(settings->ListView1->topLevelItemCount(), 1);
    // A store that cannot be written: no lock can be taken beside it.
    const std::string before = ReadFile(home.UserReg());
    {
      // The lock is blocked only around the click, so it is this save that fails and not the
      // opening or the closing of the dialog.
      const BlockedStoreLock blocked(home);
      settings->Button1->click();
    }
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(answerer.Count("error"), 1);
    EXPECT_EQ(ReadFile(home.UserReg()), before);  // nothing of the save was stored
  });
  // The new list is in memory and in the menus although the store kept the old one: a failed write
  // does not take back the parts of the save already done.
  ASSERT_EQ(Main->Servers.size(), 1u);
  EXPECT_EQ(Main->Servers[0].Name, "C");
  const QList<QAction*> items = ServerItems();
  ASSERT_EQ(items.size(), 1);
  // C was at index 2 in the first menu and is now the only item, so its Tag has to be 0 and not
  // the old number.
  EXPECT_EQ(items[0]->property("Tag").toInt(), 0);
  EXPECT_EQ(items[0]->text(), "C");
}

// Every caption and hint as designed, spelled as designed ("mimimalizovaně", "Warcaft",
// "Online player", "podivte", "pravím" included).
TEST_F(SettingsDialog, CaptionsAndHintsAsDesigned) {
  // The captions are compared through fromUtf8 because the literals hold Czech letters. The
  // trailing blanks and colons, as in "Název: ", are part of the expected text.
  const std::pair<QString, const char*> captions[] = {
      {settings->CheckBox1->text(), "Spouštět při startu WINDOWS"},
      {settings->CheckBox6->text(), "Startovat mimimalizovaně"},
      {settings->CheckBox7->text(), "Minimalizovat do oznamovací oblasti"},
      {settings->CheckBox4->text(), "Po spuštění wow vypnout clienta"},
      {settings->CheckBox5->text(), "Zjišťovat nové aktualizace Programu a Packu"},
      {settings->CheckBox3->text(), "Zobrazovat skiny"},
      {settings->Button10->text(), "Vybrat"},
      {settings->Label1->text(), "Umístění defaultní složky World of Warcaft:"},
      {settings->Button3->text(), "Najít"},
      {settings->Button4->text(), "Vybrat"},
      {settings->GroupBox1->title(), "Zobrazovat při startu: "},
      {settings->RadioButton1->text(), "Aktuality"},
      {settings->RadioButton2->text(), "Online player"},
      {settings->RadioButton3->text(), "Nic"},
      {settings->ListView1->headerItem()->text(0), "Název"},
      {settings->ListView1->headerItem()->text(1), "Adresa serveru"},
      {settings->ListView1->headerItem()->text(2), "Spouštěcí soubor"},
      {settings->Label2->text(), "Název: "},
      {settings->Label3->text(), "Adresa serveru:"},
      {settings->Label4->text(), "Cesta ke spouštěcímu souboru:"},
      {settings->Button5->text(), "Přidat"},
      {settings->Button8->text(), "Najdi"},
      {settings->Button6->text(), "Odebrat"},
      {settings->Button9->text(), "Smazat vše"},
      {settings->Button7->text(), "Najdi ručně"},
      {settings->Pidat1->text(), "Přidat"},
      {settings->Odebrat1->text(), "Odebrat"},
      {settings->Vymazatve1->text(), "Vymazat vše"},
      {settings->Button2->text(), "Storno"},
      {settings->Button1->text(), "Uložit"},
  };
  for (const auto& [text, caption] : captions) EXPECT_EQ(text, QString::fromUtf8(caption));
  // The hint of Edit4 is checked in LayoutAsDesigned instead of here.
  const std::pair<QWidget*, const char*> hints[] = {
      {settings->Button3, "Najít cestu k wow automaticky"},
      {settings->Button4, "Vyhledat cestu k složce s hrou ručně"},
      {settings->ListView1, "Pokud si nevíte rady podivte se na nápovědu"},
      {settings->Edit2,
       "Název který se pak bude zobrazovat v kontextovém menu (pravím tlačítkem myši na ikonu "
       "dole)"},
      {settings->Edit3, "přesný název nebo IP serveru"},
      {settings->Button5, "Přidá nový řádek v seznamu serverů"},
      {settings->Button8, "Vyhledat cestu k wow automaticky"},
      {settings->Button6, "Odebere řádek v seznamu serverů"},
      {settings->Button9, "Vymaže všechny servery"},
      {settings->Button7, "Najít cestu k wow ručně"},
      {settings->Button2, "Provedené změny se neprojeví"},
      {settings->Button1, "Uložit změny v nastavení"},
  };
  for (const auto& [widget, hint] : hints) EXPECT_EQ(widget->toolTip(), QString::fromUtf8(hint));
}

TEST_F(SettingsDialog, LayoutAsDesigned) {
  EXPECT_EQ(settings->windowTitle(), QString::fromUtf8("Nastavení"));
  EXPECT_EQ(settings->size(), QSize(362, 355));
  // Equal smallest and largest sizes mean that the dialog cannot be resized, so the fixed
  // positions below always fit: the tabs end at 4 + 313 = 317, and "Uložit" runs from 325 to 350
  // within a height of 355.
  EXPECT_EQ(settings->minimumSize(), settings->maximumSize());
  EXPECT_EQ(settings->PageControl1->geometry(), QRect(4, 4, 356, 313));
  EXPECT_EQ(settings->PageControl1->tabText(0), QString::fromUtf8("Základní"));
  EXPECT_EQ(settings->PageControl1->tabText(1), "Servery");
  EXPECT_EQ(settings->Button1->geometry(), QRect(280, 325, 75, 25));
  EXPECT_EQ(settings->Edit4->toolTip(),
            QString::fromUtf8("Cesta ke spouštěcímu souboru (např: C:\\wow\\wow.exe)"));
  EXPECT_EQ(settings->ListView1->header()->sectionSize(2), 142);
  EXPECT_EQ(settings->ListView1->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(settings->windowFlags() & Qt::WindowMaximizeButtonHint);
  // At creation, on an empty store.
  EXPECT_TRUE(settings->CheckBox1->isChecked());
  // These defaults are the starting point of the tests that cancel or save changes, CheckBox6 off
  // and CheckBox7 on among them. A changed default here has to be followed there.
  EXPECT_FALSE(settings->CheckBox6->isChecked());
  EXPECT_TRUE(settings->CheckBox7->isChecked());
  EXPECT_TRUE(settings->CheckBox5->isChecked());
  EXPECT_TRUE(settings->RadioButton1->isChecked());
  // The first showing opens on the first tab; afterwards the last chosen one stays.
  Settings([&] {
    EXPECT_EQ(settings->PageControl1->currentIndex(), 0);
    // Chosen without saving, so the tab seen at the next showing comes from the dialog object
    // itself and not from the store.
    settings->PageControl1->setCurrentIndex(1);
  });
  Settings([&] { EXPECT_EQ(settings->PageControl1->currentIndex(), 1); });
}

}  // namespace
}  // namespace kv::test
