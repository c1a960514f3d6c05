#include "core/settings_store.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/constants.h"
#include "platform/autostart.h"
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

// One option into the load's target (if it has one there), when its key opens.
void ReadOption(TRegistry& reg, const StoredOption& option, bool* flag, AnsiString* text) {
  if (!reg.OpenKey(SettingsKey(option.key), false)) return;
  if (option.type == OptionType::Flag) {
    const bool value = reg.ReadBool(A(option.valueName));
    if (flag) *flag = value;
  } else {
    AnsiString value = reg.ReadString(A(option.valueName));
    if (text) *text = std::move(value);
  }
}

// The options one load of the dialog reads, in the table's order.
void LoadDialogOptions(TRegistry& reg, SettingsDialogValues& values, bool settingsSaved,
                       OptionReads load) {
  for (const StoredOption& option : StoredOptions()) {
    if (!(option.reads & load)) continue;
    if (option.installerRecordUntilSaved && !settingsSaved) {
      bool found = false;
      AnsiString installPath = ReadInstallPath(&found);
      if (found) values.*option.dialogText = std::move(installPath);
      continue;
    }
    ReadOption(reg, option, option.dialogFlag ? &(values.*option.dialogFlag) : nullptr,
               option.dialogText ? &(values.*option.dialogText) : nullptr);
  }
}

// The options of one type, as the save writes them.
void WriteOptions(TRegistry& reg, const SettingsDialogValues& values, bool settingsDialogShown,
                  OptionType type) {
  for (const StoredOption& option : StoredOptions()) {
    if (option.type != type || !reg.OpenKey(SettingsKey(option.key), true)) continue;
    if (type == OptionType::Text)
      reg.WriteString(A(option.valueName), values.*option.dialogText);
    else
      reg.WriteBool(A(option.valueName),
                    option.dialogFlag ? values.*option.dialogFlag : settingsDialogShown);
  }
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
  log::Warning("store", Utf8String("the server count " + told + " is above the " + kept +
                                   " entries stored; the list is cut to them"));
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
  for (const StoredOption& option : StoredOptions())
    if (option.reads & ReadByLoadSettings)
      ReadOption(reg, option, option.stateFlag ? &(state.*option.stateFlag) : nullptr,
                 option.stateText ? &(state.*option.stateText) : nullptr);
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
  LoadDialogOptions(reg, values, settingsSaved, ReadAtCreate);
}

void LoadDialogAtActivate(SettingsDialogValues& values, bool settingsSaved) {
  TRegistry reg(KEY_READ);
  LoadDialogOptions(reg, values, settingsSaved, ReadAtActivate);
  if (reg.OpenKey(SettingsKey("skiny"), false) && reg.ValueExists("boolean"))
    values.showSkins = reg.ReadBool("Boolean");
  if (reg.OpenKey(SettingsKey("skiny"), false)) values.skinFile = reg.ReadString("Edit5");
}

// The skin sits between the texts and the flags of StoredOptions() in the order of writes.
void SaveDialog(const SettingsDialogValues& values, bool settingsDialogShown,
                const AnsiString& programPath) {
  RegistryBatch batch;
  TRegistry reg(KEY_WRITE);
  WriteOptions(reg, values, settingsDialogShown, OptionType::Text);
  if (reg.OpenKey(SettingsKey("skiny"), true)) {
    if (values.showSkins)
      reg.WriteString("skiny", values.skinFile);
    else
      reg.DeleteValue("skiny");
  }
  if (reg.OpenKey(SettingsKey("skiny"), true)) reg.WriteString("Edit5", values.skinFile);
  if (reg.OpenKey(SettingsKey("skiny"), true)) reg.WriteBool("Boolean", values.showSkins);
  WriteOptions(reg, values, settingsDialogShown, OptionType::Flag);
  StoreStartAtLogin(batch, values.startWithWindows, programPath);
  batch.Commit();
}

void StoreStartAtLogin(RegistryBatch& batch, bool on, const AnsiString& programPath) {
  static const AnsiString name = "ClientKvR";
  TRegistry reg(KEY_WRITE);
  if (!reg.OpenKey(RunKey, true)) return;
  std::optional<AnsiString> command;
  if (on) {
    command = RunCommand(programPath);
    reg.WriteString(name, *command);
  } else {
    reg.DeleteValue(name);
  }
  // The desktop does not read the Windows value: its own entry follows it, under the store's
  // lock and all or nothing with it.
  batch.Also(name, [command] { return ChangeAutostart(command); });
}

void SaveDialogAndServerList(const SettingsDialogValues& values, bool settingsDialogShown,
                             const AnsiString& programPath, const TServerList& servers) {
  RegistryBatch batch;
  SaveDialog(values, settingsDialogShown, programPath);
  SaveServerList(servers);
  batch.Commit();
}

void StoreOnCloseWithServerList(const TServerList& servers, const WindowPlacement& placement,
                                const AnsiString& programPath) {
  RegistryBatch batch;
  SaveServerList(servers);
  StoreOnClose(placement, programPath);
  batch.Commit();
}

}  // namespace kv
