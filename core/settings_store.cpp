#include "core/settings_store.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/constants.h"
#include "platform/desktop/autostart.h"
#include "platform/errors.h"
#include "platform/finally.h"
#include "platform/log.h"
#include "platform/store/registry.h"
#include "platform/store/registry_batch.h"
#include "platform/store/store_set_aside.h"
#include "platform/wine_setup.h"

namespace kv {
namespace {

AnsiString ListviewKey(std::size_t i) {
  return SettingsKey((kServerList.keyPrefix + std::to_string(i)).c_str());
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

// What one routine stores, for the parts it writes.
struct Stored {
  const SettingsDialogValues* dialog = nullptr;
  bool settingsDialogShown = false;
  const WindowPlacement* placement = nullptr;
  AnsiString programPath;
};

void WriteSkin(TRegistry& reg, const SettingsDialogValues& values) {
  if (reg.OpenKey(SettingsKey(kSkin.key), true)) {
    if (values.ShowSkins)
      reg.WriteString(kSkin.file, values.SkinFile);
    else
      reg.DeleteValue(kSkin.file);
  }
  if (reg.OpenKey(SettingsKey(kSkin.key), true)) reg.WriteString(kSkin.field, values.SkinFile);
  if (reg.OpenKey(SettingsKey(kSkin.key), true)) reg.WriteBool(kSkin.box, values.ShowSkins);
}

void WritePlacement(TRegistry& reg, const WindowPlacement& placement) {
  if (!reg.OpenKey(SettingsKey(kPlacement.key), true)) return;
  reg.WriteInteger(kPlacement.top, placement.Top);
  reg.WriteInteger(kPlacement.left, placement.Left);
  reg.WriteInteger(kPlacement.height, placement.Height);
  reg.WriteInteger(kPlacement.width, placement.Width);
  reg.WriteBool(kPlacement.maximized, placement.Maximized);
}

void WriteWineSetup(TRegistry& reg, const SettingsDialogValues& values) {
  if (!reg.OpenKey(SettingsKey(kWineSetup.key), true)) return;
  reg.WriteString(kWineSetup.prefix, values.WinePrefixFolder);
  reg.WriteString(kWineSetup.program, values.WineProgramFile);
}

// The stored setup into the dialog's fields; a missing key leaves them.
void ReadWineSetup(TRegistry& reg, SettingsDialogValues& values) {
  if (!reg.OpenKey(SettingsKey(kWineSetup.key), false)) return;
  values.WinePrefixFolder = reg.ReadString(kWineSetup.prefix);
  values.WineProgramFile = reg.ReadString(kWineSetup.program);
}

// The setup as the platform starts Wine with it.
void UseWineSetup(const SettingsDialogValues& values) {
  UseStoredWineSetup({HostPath(ToUtf8(values.WinePrefixFolder).str()),
                      HostPath(ToUtf8(values.WineProgramFile).str())});
}

// Writes `parts` in their order, in `batch`.
void Write(std::span<const StoredPart> parts, TRegistry& reg, RegistryBatch& batch,
           const Stored& what) {
  for (const StoredPart part : parts) {
    switch (part) {
      case StoredPart::TextOptions:
        WriteOptions(reg, *what.dialog, what.settingsDialogShown, OptionType::Text);
        break;
      case StoredPart::Skin: WriteSkin(reg, *what.dialog); break;
      case StoredPart::FlagOptions:
        WriteOptions(reg, *what.dialog, what.settingsDialogShown, OptionType::Flag);
        break;
      case StoredPart::StartAtLogin:
        StoreStartAtLogin(batch, what.dialog->StartWithWindows, what.programPath);
        break;
      case StoredPart::ProgramPath:
        if (reg.OpenKey(SettingsKey(kProgramPath.key), true))
          reg.WriteString(A(kProgramPath.name), what.programPath);
        break;
      case StoredPart::Placement: WritePlacement(reg, *what.placement); break;
      case StoredPart::WineSetup: WriteWineSetup(reg, *what.dialog); break;
    }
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
    Finally(
        [&] {
          RegistryBatch firstStart;  // the key and the program path, stored together
          Write(kStartWrites, reg, firstStart, {.programPath = programPath});
          firstStart.Commit();
        },
        [&] { ShowStoreNotice(window); });
    if (reg.OpenKey(SettingsRoot(), false) && reg.ValueExists(A(kServerList.count))) {
      const int count = reg.ReadInteger(A(kServerList.count));
      if (count < 0) throw RangeError();
      servers.assign(ListLength(reg, count, window), TServerEntry{});
      for (std::size_t i = 0; i < servers.size(); ++i) {
        if (!reg.OpenKey(ListviewKey(i), false)) continue;
        servers[i].Name = reg.ReadString(kServerList.name);
        servers[i].Server = reg.ReadString(kServerList.server);
        servers[i].File = reg.ReadString(kServerList.file);
      }
    }
  }

  TRegistry reg(KEY_READ);
  if (reg.OpenKey(SettingsKey(kSkin.key), false)) {
    if (reg.ValueExists(kSkin.file)) {
      window.SetSkinFile(reg.ReadString(kSkin.fileAsRead));
      window.SetSkinActive(true);
    } else {
      window.SetSkinActive(false);
    }
  }
  for (const StoredOption& option : StoredOptions())
    if (option.reads & ReadByLoadSettings)
      ReadOption(reg, option, option.stateFlag ? &(state.*option.stateFlag) : nullptr,
                 option.stateText ? &(state.*option.stateText) : nullptr);
  // Before anything looks into the prefix (the installer record at start).
  SettingsDialogValues wine;
  ReadWineSetup(reg, wine);
  UseWineSetup(wine);
  if (reg.OpenKey(SettingsKey(kPlacement.key), false)) {
    window.SetTop(reg.ReadInteger(kPlacement.top));
    window.SetLeft(reg.ReadInteger(kPlacement.left));
    window.SetHeight(reg.ReadInteger(kPlacement.height));
    window.SetWidth(reg.ReadInteger(kPlacement.width));
    window.SetMaximized(reg.ReadBool(kPlacement.maximized));
  }
}

AnsiString ReadInstallPath(bool* found) {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(RootKey::LocalMachine);
  const bool opened = reg.OpenKey(InstallerKey, false);
  if (found) *found = opened;
  return opened ? reg.ReadString("InstallPath") : AnsiString();
}

// Deliberate: the keys of a longer former list stay, pinned by
// SettingsStore.FiveEntriesSavedThenTwoLeavesTheOldKeys
void SaveServerList(const TServerList& servers) {
  RegistryBatch batch;
  TRegistry reg(KEY_ALL_ACCESS);
  for (std::size_t i = 0; i < servers.size(); ++i) {
    if (!reg.OpenKey(ListviewKey(i), true)) continue;
    reg.WriteString(kServerList.name, servers[i].Name);
    reg.WriteString(kServerList.server, servers[i].Server);
    reg.WriteString(kServerList.file, servers[i].File);
  }
  if (reg.OpenKey(SettingsRoot(), true))
    reg.WriteInteger(A(kServerList.count), static_cast<int>(servers.size()));
  batch.Commit();
}

void StoreOnClose(const WindowPlacement& placement, const AnsiString& programPath) {
  RegistryBatch batch;
  TRegistry reg(KEY_WRITE);
  Write(kCloseWrites, reg, batch, {.placement = &placement, .programPath = programPath});
  batch.Commit();
}

void LoadDialogAtCreate(SettingsDialogValues& values, bool settingsSaved) {
  TRegistry reg(KEY_READ);
  LoadDialogOptions(reg, values, settingsSaved, ReadAtCreate);
  ReadWineSetup(reg, values);
}

void LoadDialogAtActivate(SettingsDialogValues& values, bool settingsSaved) {
  TRegistry reg(KEY_READ);
  LoadDialogOptions(reg, values, settingsSaved, ReadAtActivate);
  if (reg.OpenKey(SettingsKey(kSkin.key), false) && reg.ValueExists(kSkin.boxAsTested))
    values.ShowSkins = reg.ReadBool(kSkin.box);
  if (reg.OpenKey(SettingsKey(kSkin.key), false)) values.SkinFile = reg.ReadString(kSkin.field);
  ReadWineSetup(reg, values);
}

void SaveDialog(const SettingsDialogValues& values, bool settingsDialogShown,
                const AnsiString& programPath) {
  RegistryBatch batch;
  TRegistry reg(KEY_WRITE);
  Write(
      kSettingsSaveWrites, reg, batch,
      {.dialog = &values, .settingsDialogShown = settingsDialogShown, .programPath = programPath});
  batch.Commit();
}

void StoreStartAtLogin(RegistryBatch& batch, bool on, const AnsiString& programPath) {
  const AnsiString name = kStartAtLogin.name;
  TRegistry reg(KEY_WRITE);
  if (!reg.OpenKey(kStartAtLogin.key, true)) return;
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
  UseWineSetup(values);  // once stored: the next start of Wine uses it
}

void StoreOnCloseWithServerList(const TServerList& servers, const WindowPlacement& placement,
                                const AnsiString& programPath) {
  RegistryBatch batch;
  SaveServerList(servers);
  StoreOnClose(placement, programPath);
  batch.Commit();
}

}  // namespace kv
