#include "core/settings_store.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/constants.h"
#include "platform/errors.h"
#include "platform/log.h"
#include "platform/registry.h"

namespace kv {
namespace {

const AnsiString& Umisteni() {
  static const AnsiString name = A("umístění");
  return name;
}

AnsiString ListviewKey(std::size_t i) {
  return SettingsKey(("Listview" + std::to_string(i)).c_str());
}

// An option key's "Boolean" into `flag`, when the key opens.
void ReadFlag(TRegistry& reg, const char* key, bool& flag) {
  if (reg.OpenKey(SettingsKey(key), false)) flag = reg.ReadBool("Boolean");
}

struct DialogFlag {
  const char* key;
  bool SettingsDialogValues::*control;
};

// The option keys the dialog shows, in the order it reads them.
constexpr DialogFlag kDialogFlags[] = {
    {"RadioButton1", &SettingsDialogValues::RadioButton1},
    {"RadioButton2", &SettingsDialogValues::RadioButton2},
    {"RadioButton3", &SettingsDialogValues::RadioButton3},
    {"CheckBox1", &SettingsDialogValues::CheckBox1},
    {"CheckBox4", &SettingsDialogValues::CheckBox4},
    {"CheckBox5", &SettingsDialogValues::CheckBox5},
    {"CheckBox6", &SettingsDialogValues::CheckBox6},
    {"CheckBox7", &SettingsDialogValues::CheckBox7},
};

// The dialog's game folder (from the installer record before the first save, the stored
// one after it) and its first `flagCount` option keys.
void LoadDialogCommon(TRegistry& reg, SettingsDialogValues& values, bool settingsSaved,
                      std::size_t flagCount) {
  if (!settingsSaved) {
    reg.SetRootKey(RootKey::LocalMachine);
    if (reg.OpenKey(InstallerKey, false)) values.Edit1 = reg.ReadString("InstallPath");
  }
  reg.SetRootKey(RootKey::CurrentUser);
  if (settingsSaved && reg.OpenKey(SettingsKey("wow"), false))
    values.Edit1 = reg.ReadString(Umisteni());
  for (std::size_t i = 0; i < flagCount; ++i)
    ReadFlag(reg, kDialogFlags[i].key, values.*kDialogFlags[i].control);
}

// What the store has to tell the user (its damaged file set aside), shown once.
void ShowStoreNotice(MainWindowPort& window) {
  const AnsiString notice = TakeStoreNotice();
  if (!notice.empty()) window.ShowMessage(notice);
}

// The number of a key named "Listview" followed by it, as SaveServerList names them.
std::optional<std::size_t> ListviewIndex(const AnsiString& name) {
  static const AnsiString prefix = "LISTVIEW";
  const AnsiString upper = UpperCase1250(name);
  if (upper.size() <= prefix.size() || upper.size() > prefix.size() + 10 ||
      upper.compare(0, prefix.size(), prefix) != 0)
    return std::nullopt;
  const std::string digits = upper.substr(prefix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      (digits.size() > 1 && digits[0] == '0'))
    return std::nullopt;
  return std::stoull(digits);
}

// More servers than anyone keeps: a count above it is taken for damage.
constexpr std::size_t kMostServers = 10000;

// The length of the list for "počet" (the open key is SettingsRoot). A count above the keys
// stored loads the missing entries empty; a damaged count above any real list is cut down to
// the entries the store holds, so that it neither asks for billions of entries nor makes
// every close store them.
std::size_t ListLength(TRegistry& reg, int count, MainWindowPort& window) {
  const std::size_t wanted = static_cast<std::size_t>(count);
  if (wanted <= kMostServers) return wanted;
  std::size_t held = 0;
  for (const AnsiString& name : reg.GetKeyNames())
    if (const std::optional<std::size_t> i = ListviewIndex(name); i && *i < wanted)
      held = std::max(held, *i + 1);
  if (held == wanted) return wanted;
  const std::string told = std::to_string(count), kept = std::to_string(held);
  log::Warning("store", "the server count " + told + " is above the " + kept +
                            " entries stored; the list is cut to them");
  window.ShowMessage(A("Počet serverů v nastavení (") + told +
                     A(") je větší než počet uložených serverů (") + kept +
                     A("); seznam serverů byl zkrácen."));
  return held;
}

// The start-up command stored for the desktop: quoted when the path holds spaces, so that
// it names one program and not a program with arguments.
AnsiString RunCommand(const AnsiString& programPath) {
  if (programPath.find(' ') == AnsiString::npos) return programPath;
  return '"' + programPath + '"';
}

}  // namespace

void LoadSettings(LauncherState& state, TServerList& servers, MainWindowPort& window,
                  const AnsiString& programPath) {
  {
    TRegistry reg(KEY_ALL_ACCESS);
    try {
      RegistryBatch firstStart;  // the key and the program path, stored together
      if (reg.OpenKey(SettingsKey("umístění"), true)) reg.WriteString(Umisteni(), programPath);
      firstStart.Commit();
    } catch (...) {
      ShowStoreNotice(window);
      throw;
    }
    ShowStoreNotice(window);
    if (reg.OpenKey(SettingsRoot(), false) && reg.ValueExists(A("počet"))) {
      const int count = reg.ReadInteger(A("počet"));
      if (count < 0) throw RangeError();
      servers.assign(ListLength(reg, count, window), TServerEntry{});
      for (std::size_t i = 0; i < servers.size(); ++i) {
        if (!reg.OpenKey(ListviewKey(i), false)) continue;
        servers[i].Name = reg.ReadString("name");
        servers[i].Server = reg.ReadString("server");
        servers[i].File = reg.ReadString("file");
      }
    }
  }

  TRegistry reg(KEY_READ);
  if (reg.OpenKey(SettingsKey("skiny"), false)) {
    if (reg.ValueExists("skiny")) {
      window.SetSkinFile(reg.ReadString("Skiny"));
      window.SetSkinActive(true);
    } else {
      window.SetSkinActive(false);
    }
  }
  if (reg.OpenKey(SettingsKey("wow"), false)) state.GameFolder = reg.ReadString(Umisteni());
  ReadFlag(reg, "RadioButton1", state.ShowNewsAtStart);
  ReadFlag(reg, "RadioButton2", state.ShowOnlineAtStart);
  ReadFlag(reg, "CheckBox2", state.SettingsSaved);
  ReadFlag(reg, "CheckBox4", state.CloseAfterLaunch);
  ReadFlag(reg, "CheckBox5", state.CheckForUpdates);
  ReadFlag(reg, "CheckBox6", state.StartMinimized);
  ReadFlag(reg, "CheckBox7", state.MinimizeToTray);
  if (reg.OpenKey(SettingsKey("Form"), false)) {
    window.SetTop(reg.ReadInteger("Top"));
    window.SetLeft(reg.ReadInteger("Left"));
    window.SetHeight(reg.ReadInteger("Height"));
    window.SetWidth(reg.ReadInteger("Width"));
    window.SetMaximized(reg.ReadBool("Maximized"));
  }
}

AnsiString ReadInstallPath(bool* found) {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(RootKey::LocalMachine);
  const bool opened = reg.OpenKey(InstallerKey, false);
  if (found) *found = opened;
  return opened ? reg.ReadString("InstallPath") : AnsiString();
}

void SaveServerList(const TServerList& servers) {
  RegistryBatch batch;
  TRegistry reg(KEY_ALL_ACCESS);
  for (std::size_t i = 0; i < servers.size(); ++i) {
    if (!reg.OpenKey(ListviewKey(i), true)) continue;
    reg.WriteString("name", servers[i].Name);
    reg.WriteString("server", servers[i].Server);
    reg.WriteString("file", servers[i].File);
  }
  if (reg.OpenKey(SettingsRoot(), true))
    reg.WriteInteger(A("počet"), static_cast<int>(servers.size()));
  batch.Commit();
}

void StoreOnClose(const WindowPlacement& placement, const AnsiString& programPath) {
  RegistryBatch batch;
  TRegistry reg(KEY_WRITE);
  if (reg.OpenKey(SettingsKey("umístění"), true)) reg.WriteString(Umisteni(), programPath);
  if (reg.OpenKey(SettingsKey("Form"), true)) {
    reg.WriteInteger("Top", placement.Top);
    reg.WriteInteger("Left", placement.Left);
    reg.WriteInteger("Height", placement.Height);
    reg.WriteInteger("Width", placement.Width);
    reg.WriteBool("Maximized", placement.Maximized);
  }
  batch.Commit();
}

void LoadDialogAtCreate(SettingsDialogValues& values, bool settingsSaved) {
  TRegistry reg(KEY_READ);
  LoadDialogCommon(reg, values, settingsSaved, std::size(kDialogFlags));
}

void LoadDialogAtActivate(SettingsDialogValues& values, bool settingsSaved) {
  TRegistry reg(KEY_READ);
  LoadDialogCommon(reg, values, settingsSaved, std::size(kDialogFlags) - 2);  // not 6 and 7
  if (reg.OpenKey(SettingsKey("skiny"), false) && reg.ValueExists("boolean"))
    values.CheckBox3 = reg.ReadBool("Boolean");
  if (reg.OpenKey(SettingsKey("skiny"), false)) values.Edit5 = reg.ReadString("Edit5");
}

void SaveDialog(const SettingsDialogValues& values, bool settingsDialogShown,
                const AnsiString& programPath) {
  RegistryBatch batch;
  TRegistry reg(KEY_WRITE);
  if (reg.OpenKey(SettingsKey("wow"), true)) reg.WriteString(Umisteni(), values.Edit1);
  if (reg.OpenKey(SettingsKey("skiny"), true)) {
    if (values.CheckBox3)
      reg.WriteString("skiny", values.Edit5);
    else
      reg.DeleteValue("skiny");
  }
  if (reg.OpenKey(SettingsKey("skiny"), true)) reg.WriteString("Edit5", values.Edit5);
  if (reg.OpenKey(SettingsKey("skiny"), true)) reg.WriteBool("Boolean", values.CheckBox3);

  const struct {
    const char* key;
    bool value;
  } options[] = {
      {"RadioButton1", values.RadioButton1}, {"RadioButton2", values.RadioButton2},
      {"RadioButton3", values.RadioButton3}, {"CheckBox1", values.CheckBox1},
      {"CheckBox2", settingsDialogShown},    {"CheckBox4", values.CheckBox4},
      {"CheckBox5", values.CheckBox5},       {"CheckBox6", values.CheckBox6},
      {"CheckBox7", values.CheckBox7},
  };
  for (const auto& option : options)
    if (reg.OpenKey(SettingsKey(option.key), true)) reg.WriteBool("Boolean", option.value);

  if (reg.OpenKey(RunKey, true)) {
    if (values.CheckBox1)
      reg.WriteString("ClientKvR", RunCommand(programPath));
    else
      reg.DeleteValue("ClientKvR");
  }
  batch.Commit();
}

}  // namespace kv
