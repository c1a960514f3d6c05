// The launcher's registry work at start, at close, for the server list and for the
// Settings dialog, on a real store file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <tuple>

#include "core/constants.h"
#include "core/settings_store.h"
#include "platform/store/registry.h"
#include "platform/store/registry_batch.h"
#include "platform/store/wine_registry_format.h"
#include "tests/support/fake_window.h"
#include "tests/support/store_seed.h"
#include "tests/support/test_env.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::FakeWindow;

const AnsiString kProgram = A("C:\\Hry\\Kelvarra client\\kelvarra-client");

// Direct store access for fixtures and checks; names in UTF-8.
void PutInt(const AnsiString& key, const char* name, int value) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(key, true));
  reg.WriteInteger(A(name), value);
}
void PutString(const AnsiString& key, const char* name, const AnsiString& value) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(key, true));
  reg.WriteString(A(name), value);
}
std::optional<AnsiString> GetString(const AnsiString& key, const char* name) {
  TRegistry reg(KEY_READ);
  if (!reg.OpenKey(key, false) || !reg.ValueExists(A(name))) return std::nullopt;
  return reg.ReadString(A(name));
}
std::optional<int> GetInt(const AnsiString& key, const char* name) {
  TRegistry reg(KEY_READ);
  if (!reg.OpenKey(key, false) || !reg.ValueExists(A(name))) return std::nullopt;
  return reg.ReadInteger(A(name));
}

TServerList Entries(int count, const std::string& tag) {
  TServerList list;
  for (int i = 0; i < count; ++i) {
    const std::string n = tag + std::to_string(i);
    list.push_back({"name " + n, "server." + n, "C:\\" + n + "\\wow.exe"});
  }
  return list;
}

class SettingsStore : public ::testing::Test {
 protected:
  test::TempHome home;
  LauncherState state;
  TServerList servers;
  FakeWindow window;

  void Load() { LoadSettings(state, servers, window, kProgram); }
};

TEST_F(SettingsStore, FirstStartThenCloseStoresPathCountAndPlacement) {
  Load();
  EXPECT_TRUE(servers.empty());
  EXPECT_EQ(state.GameFolder, "");
  EXPECT_FALSE(state.SettingsSaved || state.ShowNewsAtStart || state.ShowOnlineAtStart ||
               state.CloseAfterLaunch || state.CheckForUpdates || state.StartMinimized ||
               state.MinimizeToTray);
  EXPECT_TRUE(window.placementLog.empty());
  EXPECT_FALSE(window.skinActive);
  EXPECT_EQ(GetString(SettingsKey("umístění"), "umístění"), kProgram);
  EXPECT_EQ(GetInt(SettingsRoot(), "počet"), std::nullopt);

  SaveServerList(servers);
  StoreOnClose({10, 20, 300, 400, true}, kProgram);
  EXPECT_EQ(GetInt(SettingsRoot(), "počet"), 0);
  EXPECT_EQ(GetString(SettingsKey("umístění"), "umístění"), kProgram);
  const char* names[] = {"Top", "Left", "Height", "Width", "Maximized"};
  const int values[] = {10, 20, 300, 400, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GetInt(SettingsKey("Form"), names[i]), values[i]);

  FakeWindow next;
  LoadSettings(state, servers, next, kProgram);
  EXPECT_EQ(next.placementLog, (std::vector<std::string>{"Top=10", "Left=20", "Height=300",
                                                         "Width=400", "Maximized"}));
}

TEST_F(SettingsStore, CountAboveTheListviewKeysLoadsEmptyEntriesUpToTheLastKey) {
  SaveServerList(Entries(3, "a"));
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(SettingsKey("Listview1"), false));
    reg.DeleteValue("name");
  }
  PutString(SettingsKey("Listview4"), "name", "x");  // a gap below a stored key
  PutInt(SettingsRoot(), "počet", 5);
  Load();
  TServerList expected = Entries(3, "a");
  expected[1].Name = "";
  expected.push_back({});
  expected.push_back({"x", "", ""});
  EXPECT_EQ(servers, expected);
  EXPECT_TRUE(window.messages.empty());

  // Entries past the last key that exists load empty too; a count far above any real list
  // is cut to the stored entries, and the message says so.
  PutInt(SettingsRoot(), "počet", 8);
  FakeWindow next;
  LoadSettings(state, servers, next, kProgram);
  TServerList padded = expected;
  padded.resize(8);
  EXPECT_EQ(servers, padded);
  EXPECT_TRUE(next.messages.empty());
  PutInt(SettingsRoot(), "počet", 50000);
  FakeWindow cut;
  LoadSettings(state, servers, cut, kProgram);
  EXPECT_EQ(servers, expected);
  ASSERT_EQ(cut.messages.size(), 1u);
  EXPECT_EQ(cut.messages[0], A("Počet serverů v nastavení (50000) je větší než počet uložených "
                               "serverů (5); seznam serverů byl zkrácen."));
}

TEST_F(SettingsStore, FiveEntriesSavedThenTwoLeavesTheOldKeys) {
  SaveServerList(Entries(5, "old"));
  SaveServerList(Entries(2, "new"));
  EXPECT_EQ(GetInt(SettingsRoot(), "počet"), 2);
  for (int i = 2; i < 5; ++i)
    EXPECT_EQ(GetString(SettingsKey(("Listview" + std::to_string(i)).c_str()), "name"),
              "name old" + std::to_string(i));
  Load();
  EXPECT_EQ(servers, Entries(2, "new"));
}

TEST_F(SettingsStore, NegativeCountIsARangeErrorAndStopsTheStart) {
  SaveServerList(Entries(1, "a"));
  PutInt(SettingsRoot(), "počet", -1);
  PutInt(SettingsKey("RadioButton1"), "Boolean", 1);
  servers = Entries(3, "kept");
  EXPECT_THROW(Load(), RangeError);
  EXPECT_EQ(servers, Entries(3, "kept"));
  EXPECT_FALSE(state.ShowNewsAtStart);
  EXPECT_EQ(GetString(SettingsKey("umístění"), "umístění"), kProgram);  // done before
}

TEST_F(SettingsStore, FormWithoutMaximizedFailsAfterTheBoundsWereSet) {
  for (const char* name : {"Top", "Left", "Height", "Width"}) PutInt(SettingsKey("Form"), name, 7);
  PutInt(SettingsKey("CheckBox7"), "Boolean", 1);
  EXPECT_EQ(test::RegistryErrorOf([&] { Load(); }), "Failed to get data for 'Maximized'");
  EXPECT_TRUE(state.MinimizeToTray);
  EXPECT_EQ(window.placementLog,
            (std::vector<std::string>{"Top=7", "Left=7", "Height=7", "Width=7"}));
}

TEST_F(SettingsStore, SkinKeyWithAndWithoutItsValue) {
  const struct {
    bool key, value;
    bool active;
    AnsiString file;
  } cases[] = {
      {true, true, true, "C:\\skiny\\modra.skn"},
      {true, false, false, ""},
      {false, false, true, ""},  // no key: the window keeps what it had
  };
  for (const auto& c : cases) {
    test::TempHome fresh;
    if (c.key) PutString(SettingsKey("skiny"), "Edit5", "C:\\skiny\\modra.skn");
    if (c.value) PutString(SettingsKey("skiny"), "Skiny", "C:\\skiny\\modra.skn");
    FakeWindow w;
    w.skinActive = true;
    LoadSettings(state, servers, w, kProgram);
    EXPECT_EQ(w.skinActive, c.active);
    EXPECT_EQ(w.skinFile, c.file);
  }
}

// Start-up tests the skin file as "skiny" and reads it as "Skiny", as its error says; a value
// of the wrong type also stops the loads of the dialog under the name they read.
TEST_F(SettingsStore, SkinValuesAreReadUnderTheirOtherLetterCase) {
  PutInt(SettingsKey("skiny"), "skiny", 1);
  EXPECT_EQ(test::RegistryErrorOf([&] { Load(); }), "Invalid data type for 'Skiny'");
  PutString(SettingsKey("skiny"), "Boolean", "on");
  SettingsDialogValues values;
  EXPECT_EQ(test::RegistryErrorOf([&] { LoadDialogAtActivate(values, true); }),
            "Invalid data type for 'Boolean'");
}

TEST_F(SettingsStore, ValueNamesInOtherLetterCaseAreFound) {
  PutInt(SettingsRoot(), "POČET", 1);
  PutString(SettingsRoot() + "LISTVIEW0", "NAME", "n");
  PutString(SettingsRoot() + "LISTVIEW0", "Server", "s");
  PutString(SettingsRoot() + A("UMÍSTĚNÍ"), "UMÍSTĚNÍ", "old");
  PutString(SettingsRoot() + "WOW", "UMÍSTĚNÍ", "C:\\WoW\\");
  PutString(SettingsKey("SKINY"), "SKINY", "f.skn");
  PutInt(SettingsRoot() + "radiobutton2", "BOOLEAN", 1);
  PutInt(SettingsRoot() + "CHECKBOX5", "boolean", 3);
  for (const char* name : {"TOP", "left", "HeIgHt", "WIDTH", "maximized"})
    PutInt(SettingsRoot() + "form", name, 0);
  Load();
  EXPECT_EQ(servers, (TServerList{{"n", "s", ""}}));
  EXPECT_EQ(state.GameFolder, "C:\\WoW\\");
  EXPECT_EQ(window.skinFile, "f.skn");
  EXPECT_TRUE(state.ShowOnlineAtStart);
  EXPECT_TRUE(state.CheckForUpdates);
  EXPECT_EQ(window.placementLog.size(), 5u);
  EXPECT_EQ(GetString(SettingsKey("umístění"), "umístění"), kProgram);
  // One value, under the spelling it was created with.
  const reg::File file = reg::Parse(test::ReadFile(home.UserReg()));
  int count = 0;
  for (const reg::Key& key : file.keys)
    for (const reg::Value& v : key.values) count += v.text == ToUtf8(kProgram).str();
  EXPECT_EQ(count, 1);
}

SettingsDialogValues Stored() {
  SettingsDialogValues v;
  v.GameFolder = A("C:\\Hry\\Čaroděj\\");
  v.SkinFile = "C:\\skiny\\modra.skn";
  v.StartWithWindows = true;
  v.ShowSkins = true;
  v.CloseAfterLaunch = true;
  v.CheckForUpdates = false;
  v.StartMinimized = true;
  v.MinimizeToTray = false;
  v.ShowNewsAtStart = false;
  v.ShowOnlineAtStart = true;
  v.ShowNothingAtStart = false;
  return v;
}

// A row that a load reads must have somewhere to put the value, and a row has fields of its
// own type only; otherwise a new option is read or saved into nothing without a word.
TEST(StoredOptions, EveryRowReadsIntoAndSavesFromFieldsOfItsType) {
  for (const StoredOption& o : StoredOptions()) {
    SCOPED_TRACE(o.key);
    const bool flag = o.type == OptionType::Flag;
    EXPECT_EQ(flag, o.dialogText == nullptr && o.stateText == nullptr);
    EXPECT_EQ(!flag, o.dialogFlag == nullptr && o.stateFlag == nullptr);
    EXPECT_EQ((o.reads & ReadByLoadSettings) != 0, o.stateFlag || o.stateText);
    const bool dialogField = o.dialogFlag || o.dialogText;
    EXPECT_TRUE(dialogField || (o.reads & (ReadAtCreate | ReadAtActivate)) == 0);
    // Only a flag may stand for "the dialog was shown" on save.
    EXPECT_TRUE(flag || o.dialogText);
  }
}

TEST_F(SettingsStore, DialogSaveWritesInOrderAndLoadsBack) {
  SaveDialog(Stored(), true, kProgram);

  // New keys go to the end of the file, so its order is the order of the writes.
  std::vector<std::string> order;
  for (const reg::Key& key : reg::Parse(test::ReadFile(home.UserReg())).keys)
    order.push_back(key.path.substr(key.path.rfind('\\') + 1));
  EXPECT_EQ(order, (std::vector<std::string>{"wow", "skiny", "RadioButton1", "RadioButton2",
                                             "RadioButton3", "CheckBox1", "CheckBox2", "CheckBox4",
                                             "CheckBox5", "CheckBox6", "CheckBox7", "Run", "wine"}));
  EXPECT_EQ(GetString(RunKey, "ClientKvR"), '"' + kProgram + '"');
  EXPECT_EQ(GetInt(SettingsKey("CheckBox2"), "Boolean"), 1);
  const fs::path entry = home.ConfigHome() / "autostart" / "ClientKvR.desktop";
  EXPECT_NE(test::ReadFile(entry).find("Exec=\"" + home.DriveC().string() +
                                       "/Hry/Kelvarra client/kelvarra-client\"\n"),
            std::string::npos);

  Load();
  EXPECT_EQ(state.GameFolder, A("C:\\Hry\\Čaroděj\\"));
  EXPECT_FALSE(state.ShowNewsAtStart);
  EXPECT_TRUE(state.ShowOnlineAtStart);
  EXPECT_TRUE(state.SettingsSaved);
  EXPECT_TRUE(state.CloseAfterLaunch);
  EXPECT_FALSE(state.CheckForUpdates);
  EXPECT_TRUE(state.StartMinimized);
  EXPECT_FALSE(state.MinimizeToTray);
  EXPECT_TRUE(window.skinActive);
  EXPECT_EQ(window.skinFile, "C:\\skiny\\modra.skn");

  SettingsDialogValues created;
  LoadDialogAtCreate(created, true);
  SettingsDialogValues expected = Stored();
  expected.SkinFile = "";  // the skin is not read at creation
  expected.ShowSkins = false;
  EXPECT_EQ(std::tie(created.GameFolder, created.SkinFile, created.StartWithWindows,
                     created.ShowSkins, created.CloseAfterLaunch, created.CheckForUpdates,
                     created.StartMinimized, created.MinimizeToTray, created.ShowNewsAtStart,
                     created.ShowOnlineAtStart, created.ShowNothingAtStart),
            std::tie(expected.GameFolder, expected.SkinFile, expected.StartWithWindows,
                     expected.ShowSkins, expected.CloseAfterLaunch, expected.CheckForUpdates,
                     expected.StartMinimized, expected.MinimizeToTray, expected.ShowNewsAtStart,
                     expected.ShowOnlineAtStart, expected.ShowNothingAtStart));

  // Activation reads the skin but keeps StartMinimized and MinimizeToTray as the dialog has them.
  SettingsDialogValues active;
  LoadDialogAtActivate(active, true);
  EXPECT_TRUE(active.ShowSkins);
  EXPECT_EQ(active.SkinFile, "C:\\skiny\\modra.skn");
  EXPECT_FALSE(active.StartMinimized);
  EXPECT_TRUE(active.MinimizeToTray);
  EXPECT_TRUE(active.ShowOnlineAtStart);

  // Skins and the start-up value switched off.
  SettingsDialogValues off = Stored();
  off.StartWithWindows = false;
  off.ShowSkins = false;
  SaveDialog(off, true, kProgram);
  EXPECT_EQ(GetString(RunKey, "ClientKvR"), std::nullopt);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(GetString(SettingsKey("skiny"), "skiny"), std::nullopt);
  EXPECT_EQ(GetString(SettingsKey("skiny"), "Edit5"), "C:\\skiny\\modra.skn");
  FakeWindow next;
  next.skinActive = true;
  LoadSettings(state, servers, next, kProgram);
  EXPECT_FALSE(next.skinActive);
}

TEST_F(SettingsStore, DialogTakesTheInstallerRecordUntilTheFirstSave) {
  test::WriteFile(home.Prefix() / "system.reg",
                  "WINE REGISTRY Version 2\n#arch=win32\n\n"
                  "[Software\\\\Blizzard Entertainment\\\\World of Warcraft] 1700000000\n"
                  "\"InstallPath\"=\"C:\\\\Hry\\\\WoW\\\\\"\n");
  PutString(SettingsKey("wow"), "umístění", "D:\\stored\\");
  PutString(SettingsKey("skiny"), "Edit5", "x.skn");  // no "Boolean": CheckBox3 stays

  SettingsDialogValues before, after;
  before.ShowSkins = after.ShowSkins = true;
  LoadDialogAtActivate(before, false);
  LoadDialogAtActivate(after, true);
  EXPECT_EQ(before.GameFolder, "C:\\Hry\\WoW\\");
  EXPECT_EQ(after.GameFolder, "D:\\stored\\");
  EXPECT_TRUE(after.ShowSkins);
  EXPECT_EQ(after.SkinFile, "x.skn");

  bool found = false;
  EXPECT_EQ(ReadInstallPath(&found), "C:\\Hry\\WoW\\");
  EXPECT_TRUE(found);
  fs::remove(home.Prefix() / "system.reg");
  EXPECT_EQ(ReadInstallPath(&found), "");
  EXPECT_FALSE(found);
}

// Keeps every file write below a size for the life of the object.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a refused write returns EFBIG instead
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_;
  void (*oldHandler_)(int);
};

TEST_F(SettingsStore, FailingSaveStoresNothingAndNamesItsFirstValue) {
  SettingsDialogValues first = Stored();
  first.SkinFile = "a.skn";
  SaveDialog(first, true, kProgram);
  const std::string before = test::ReadFile(home.UserReg());

  SettingsDialogValues second = Stored();
  second.GameFolder = "C:\\b\\";            // shorter: would fit
  second.SkinFile = std::string(400, 's');  // does not fit
  second.ShowNewsAtStart = true;
  second.StartWithWindows = false;
  EXPECT_EQ(test::RegistryErrorOf([&] {
              FileSizeLimit limit(before.size() + 100);
              SaveDialog(second, true, kProgram);
            }),
            A("Failed to set data for 'umístění'"));
  // All or nothing: the folder, the skin, the options and the start-up value as before.
  EXPECT_EQ(test::ReadFile(home.UserReg()), before);
  EXPECT_EQ(GetString(RunKey, "ClientKvR"), '"' + kProgram + '"');
  EXPECT_TRUE(fs::exists(home.ConfigHome() / "autostart" / "ClientKvR.desktop"));
  for (const auto& e : fs::directory_iterator(home.UserReg().parent_path()))
    EXPECT_TRUE(e.path().filename() == "user.reg" || e.path().filename() == "user.reg.lock")
        << e.path();
}

// One action of the user, one store: the Settings save with its list; a batch that ends
// without Commit (an error on the way) leaves the store as it was.
TEST_F(SettingsStore, BatchStoresAtCommitOrNotAtAll) {
  const auto content = [&] { return test::ReadFile(home.UserReg()); };
  SaveServerList(Entries(3, "a"));
  const std::string start = content();
  {
    RegistryBatch batch;
    SaveDialog(Stored(), true, kProgram);
    SaveServerList(Entries(2, "b"));
    EXPECT_EQ(content(), start);  // nothing stored yet
    // Reads inside the batch see its changes.
    EXPECT_EQ(GetInt(SettingsRoot(), "počet"), 2);
    batch.Commit();
  }
  EXPECT_EQ(GetInt(SettingsRoot(), "počet"), 2);
  EXPECT_EQ(GetString(SettingsKey("wow"), "umístění"), Stored().GameFolder);
  {
    RegistryBatch batch;
    SaveServerList(Entries(4, "c"));
    StoreOnClose({1, 2, 3, 4, false}, kProgram);
  }  // not committed: dropped
  EXPECT_EQ(GetInt(SettingsRoot(), "počet"), 2);
  EXPECT_EQ(GetInt(SettingsKey("Form"), "Top"), std::nullopt);

  // An inner batch that ends without Commit takes back only its own changes.
  {
    RegistryBatch outer;
    PutInt(SettingsKey("Form"), "Top", 1);
    try {
      RegistryBatch inner;
      PutInt(SettingsKey("Form"), "Top", 2);
      PutInt(SettingsKey("Form"), "Left", 3);
      throw std::runtime_error("a step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(GetInt(SettingsKey("Form"), "Top"), 1);
    PutInt(SettingsKey("Form"), "Width", 4);
    outer.Commit();
  }
  EXPECT_EQ(GetInt(SettingsKey("Form"), "Top"), 1);
  EXPECT_EQ(GetInt(SettingsKey("Form"), "Left"), std::nullopt);
  EXPECT_EQ(GetInt(SettingsKey("Form"), "Width"), 4);
}

}  // namespace
}  // namespace kv
