#pragma once
// Everything the launcher stores, declared once: the options (one row each in
// StoredOptions(), with the fields they are read into), the other stored values (the skin,
// the program path, the placement, start at login), and the order in which each routine
// writes them. The tests pin that order byte for byte: a new key goes to the end of the
// file, so the file shows the order of the writes.
//
// Adding an option means one row in StoredOptions() (core/settings_options.cpp), its field in
// LauncherOptions (or in SettingsDialogValues or LauncherState when only one of them holds
// it), its control in the Settings dialog (ui/Unit3.cpp) and its line in
// TForm3::FlagControls().
#include <span>

#include "core/constants.h"
#include "platform/text.h"

namespace kv {

struct LauncherState;

// The options that the program (LauncherState) and the Settings dialog both hold.
struct LauncherOptions {
  AnsiString GameFolder;
  bool CloseAfterLaunch = false;
  bool CheckForUpdates = false;
  bool StartMinimized = false;
  bool MinimizeToTray = false;
  bool ShowNewsAtStart = false;
  bool ShowOnlineAtStart = false;
};

// The Settings dialog's values as the store sees them: the shared options and the dialog's
// own. The dialog's controls keep their own names (Edit1, CheckBox4, ...); ui/Unit3.cpp maps
// them to these fields. A new object holds the dialog's defaults, taken from StoredOptions().
struct SettingsDialogValues : LauncherOptions {
  SettingsDialogValues();
  AnsiString SkinFile;
  bool StartWithWindows = false;  // start at login
  bool ShowSkins = false;
  bool ShowNothingAtStart = false;
  // The "Wine" tab: the launcher's prefix and Wine program (kWineSetup), host paths.
  AnsiString WinePrefixFolder;
  AnsiString WineProgramFile;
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

// In the order the loads read them and the Settings save writes them: the Text rows, then
// (after the skin, StoredPart::Skin) the Flag rows.
std::span<const StoredOption> StoredOptions();

// What the Settings save puts into the program's own copy: the options both hold.
void ApplyDialogToState(const SettingsDialogValues& values, LauncherState& state);

// ---- the other stored values -----------------------------------------------------------

// The skin, key "skiny" below SettingsRoot: the skin file while skins are on (deleted while
// they are off), the dialog's file field (kept also while skins are off) and the skins box.
inline constexpr struct {
  const char *key = "skiny", *file = "skiny", *field = "Edit5", *box = "Boolean";
  // Deliberate: read as "Skiny" and tested as "boolean", the names in other letter cases,
  // pinned by SettingsStore.SkinValuesAreReadUnderTheirOtherLetterCase
  const char *fileAsRead = "Skiny", *boxAsTested = "boolean";
} kSkin;

// The launcher's own program path, stored at every start and close and never read.
inline constexpr struct { const char *key = "umístění", *name = "umístění"; } kProgramPath;

// The server list: one key per entry, "Listview" followed by its index from 0, and the
// number of entries in SettingsRoot itself.
inline constexpr struct {
  const char *keyPrefix = "Listview", *name = "name", *server = "server", *file = "file";
  const char* count = "počet";
} kServerList;

// The main window's placement, key "Form" below SettingsRoot, values in the order they are
// written and read.
inline constexpr struct {
  const char *key = "Form", *top = "Top", *left = "Left", *height = "Height", *width = "Width";
  const char* maximized = "Maximized";
} kPlacement;

// Start at login: the Windows start-up value under RunKey (the program path), which the
// desktop's autostart entry follows in the same commit.
inline constexpr struct { const char *key = RunKey, *name = "ClientKvR"; } kStartAtLogin;

// The launcher's Wine setup, key "wine" below SettingsRoot: host paths, empty for Wine's
// defaults (the environment's WINEPREFIX and WINE still win). Read at start and by each load
// of the Settings dialog.
inline constexpr struct { const char *key = "wine", *prefix = "Prefix", *program = "Program"; } kWineSetup;

// ---- the order of the writes -----------------------------------------------------------

// The parts of the store as the routines write them. The server list (kServerList) is stored
// whole by SaveServerList: after the Settings save, before the close.
enum class StoredPart {
  TextOptions,   // the Text rows of StoredOptions(): the game folder
  Skin,          // kSkin: file (or its deletion), field, box
  FlagOptions,   // the Flag rows of StoredOptions()
  StartAtLogin,  // kStartAtLogin, with the autostart entry
  ProgramPath,   // kProgramPath
  Placement,     // kPlacement: top, left, height, width, maximized
  WineSetup,     // kWineSetup: prefix, program
};

// The Settings save (SaveDialog); the server list follows it (SaveDialogAndServerList).
inline constexpr StoredPart kSettingsSaveWrites[] = {StoredPart::TextOptions, StoredPart::Skin,
                                                     StoredPart::FlagOptions, StoredPart::StartAtLogin,
                                                     StoredPart::WineSetup};
// The first step of every start (LoadSettings).
inline constexpr StoredPart kStartWrites[] = {StoredPart::ProgramPath};
// The close (StoreOnClose), after the server list (StoreOnCloseWithServerList).
inline constexpr StoredPart kCloseWrites[] = {StoredPart::ProgramPath, StoredPart::Placement};

}  // namespace kv
