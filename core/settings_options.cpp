#include "core/settings_options.h"

namespace kv {
namespace {

using D = SettingsDialogValues;
using S = LauncherState;
constexpr unsigned kAll = ReadByLoadSettings | ReadAtCreate | ReadAtActivate;
constexpr unsigned kDialog = ReadAtCreate | ReadAtActivate;

constexpr StoredOption Text(const char* key, const char* valueName, unsigned reads,
                            AnsiString D::*dialog, AnsiString S::*state,
                            bool installerRecordUntilSaved) {
  return {key,     valueName, OptionType::Text, false, reads,
          nullptr, dialog,    nullptr,          state, installerRecordUntilSaved};
}

constexpr StoredOption Flag(const char* key, bool dialogDefault, unsigned reads, bool D::*dialog,
                            bool S::*state) {
  return {key,     "Boolean", OptionType::Flag, dialogDefault, reads, dialog,
          nullptr, state,     nullptr,          false};
}

// The flags keep the names of the controls that first stored them.
constexpr StoredOption kOptions[] = {
    Text("wow", "umístění", kAll, &D::gameFolder, &S::GameFolder, true),
    Flag("RadioButton1", true, kAll, &D::showNewsAtStart, &S::ShowNewsAtStart),
    Flag("RadioButton2", false, kAll, &D::showOnlineAtStart, &S::ShowOnlineAtStart),
    Flag("RadioButton3", false, kDialog, &D::showNothingAtStart, nullptr),
    Flag("CheckBox1", true, kDialog, &D::startWithWindows, nullptr),
    Flag("CheckBox2", false, ReadByLoadSettings, nullptr, &S::SettingsSaved),
    Flag("CheckBox4", false, kAll, &D::closeAfterLaunch, &S::CloseAfterLaunch),
    Flag("CheckBox5", true, kAll, &D::checkForUpdates, &S::CheckForUpdates),
    Flag("CheckBox6", false, ReadByLoadSettings | ReadAtCreate, &D::startMinimized,
         &S::StartMinimized),
    Flag("CheckBox7", true, ReadByLoadSettings | ReadAtCreate, &D::minimizeToTray,
         &S::MinimizeToTray),
};

}  // namespace

SettingsDialogValues::SettingsDialogValues() {
  for (const StoredOption& option : kOptions)
    if (option.dialogFlag) this->*option.dialogFlag = option.dialogDefault;
}

std::span<const StoredOption> StoredOptions() { return kOptions; }

void ApplyDialogToState(const SettingsDialogValues& values, LauncherState& state) {
  for (const StoredOption& option : kOptions) {
    if (option.dialogFlag && option.stateFlag) state.*option.stateFlag = values.*option.dialogFlag;
    if (option.dialogText && option.stateText) state.*option.stateText = values.*option.dialogText;
  }
}

}  // namespace kv
