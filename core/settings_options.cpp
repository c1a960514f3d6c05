#include "core/settings_options.h"

#include "core/state.h"

namespace kv {
namespace {

using O = LauncherOptions;
using D = SettingsDialogValues;
using S = LauncherState;
constexpr unsigned kAll = ReadByLoadSettings | ReadAtCreate | ReadAtActivate;
constexpr unsigned kDialog = ReadAtCreate | ReadAtActivate;

constexpr StoredOption Text(const char* key, const char* valueName, unsigned reads,
                            AnsiString O::*field, bool installerRecordUntilSaved) {
  return {key,     valueName, OptionType::Text, false, reads,
          nullptr, field,     nullptr,          field, installerRecordUntilSaved};
}

constexpr StoredOption Flag(const char* key, bool dialogDefault, unsigned reads, bool D::*dialog,
                            bool S::*state) {
  return {key,     "Boolean", OptionType::Flag, dialogDefault, reads, dialog,
          nullptr, state,     nullptr,          false};
}
// A flag that both the program and the dialog hold.
constexpr StoredOption Shared(const char* key, bool dialogDefault, unsigned reads, bool O::*field) {
  return Flag(key, dialogDefault, reads, field, field);
}

// The flags keep the names of the controls that first stored them.
constexpr StoredOption kOptions[] = {
    // Deliberate: until the first save every load of the dialog takes the installer's folder,
    // pinned by InstallerDialog.BeforeTheFirstSaveEveryActivationShowsTheInstallerFolderAgain
    Text("wow", "umístění", kAll, &O::GameFolder, true),
    Shared("RadioButton1", true, kAll, &O::ShowNewsAtStart),
    Shared("RadioButton2", false, kAll, &O::ShowOnlineAtStart),
    Flag("RadioButton3", false, kDialog, &D::ShowNothingAtStart, nullptr),
    Flag("CheckBox1", true, kDialog, &D::StartWithWindows, nullptr),
    // The save stores whether the Settings dialog was shown; start-up reads it back.
    Flag("CheckBox2", false, ReadByLoadSettings, nullptr, &S::SettingsSaved),
    Shared("CheckBox4", false, kAll, &O::CloseAfterLaunch),
    Shared("CheckBox5", true, kAll, &O::CheckForUpdates),
    // Deliberate: the dialog's activation does not read these two again, pinned by
    // InstallerDialog.CancelledChangesOfCheckBox6And7StayOthersAreReloaded
    Shared("CheckBox6", false, ReadByLoadSettings | ReadAtCreate, &O::StartMinimized),
    Shared("CheckBox7", true, ReadByLoadSettings | ReadAtCreate, &O::MinimizeToTray),
};

}  // namespace

SettingsDialogValues::SettingsDialogValues() {
  for (const StoredOption& option : kOptions)
    if (option.dialogFlag) this->*option.dialogFlag = option.dialogDefault;
}

std::span<const StoredOption> StoredOptions() { return kOptions; }

void ApplyDialogToState(const SettingsDialogValues& values, LauncherState& state) {
  static_cast<LauncherOptions&>(state) = values;
}

}  // namespace kv
