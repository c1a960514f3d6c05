#pragma once
// Every option the launcher stores, declared once. Adding an option means one row in
// StoredOptions() (core/settings_options.cpp), its field here and in LauncherState when the
// program uses it, and its control in the Settings dialog (ui/Unit3.cpp).
#include <span>

#include "core/state.h"
#include "platform/text.h"

namespace kv {

// The Settings dialog's values as the store sees them. The dialog's controls keep their own
// names (Edit1, CheckBox4, ...); ui/Unit3.cpp maps them to these fields. A new object holds
// the dialog's defaults, taken from StoredOptions().
struct SettingsDialogValues {
  SettingsDialogValues();
  AnsiString gameFolder;
  AnsiString skinFile;
  bool startWithWindows = false;  // start at login
  bool showSkins = false;
  bool closeAfterLaunch = false;
  bool checkForUpdates = false;
  bool startMinimized = false;
  bool minimizeToTray = false;
  bool showNewsAtStart = false;
  bool showOnlineAtStart = false;
  bool showNothingAtStart = false;
};

enum class OptionType { Flag, Text };

// Which loads read an option.
enum OptionReads : unsigned {
  ReadByLoadSettings = 1u << 0,  // once at start, into LauncherState
  ReadAtCreate = 1u << 1,        // the Settings dialog's creation
  ReadAtActivate = 1u << 2,      // each activation of the Settings dialog
};

struct StoredOption {
  const char* key;        // below SettingsRoot; UTF-8 here, cp1250 in the store
  const char* valueName;  // UTF-8 here, cp1250 in the store
  OptionType type;
  bool dialogDefault;  // Flag: what the dialog shows before anything is read
  unsigned reads;      // OptionReads
  // The dialog's field (one of the two by type); none: the save stores whether the Settings
  // dialog was shown.
  bool SettingsDialogValues::*dialogFlag;
  AnsiString SettingsDialogValues::*dialogText;
  // The program's own copy (one of the two by type), or none.
  bool LauncherState::*stateFlag;
  AnsiString LauncherState::*stateText;
  // Until the first save the dialog takes this from the game installer's record instead.
  bool installerRecordUntilSaved;
};

// In the order the loads read them and the Settings save writes them. The skin ("skiny") is
// not among them: start-up reads it before the game folder but the save writes it after, so
// settings_store.cpp handles it where each of them needs it.
std::span<const StoredOption> StoredOptions();

// What the Settings save puts into the program's own copy: each option that has both.
void ApplyDialogToState(const SettingsDialogValues& values, LauncherState& state);

}  // namespace kv
