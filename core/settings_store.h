#pragma once
// The registry work of the launcher: start-up, close, the server list and the Settings
// dialog's loading and saving. Each routine makes its own registry objects and frees them on
// every path; registry errors propagate to the caller's error box. Each routine that stores
// stores all its values or none (one RegistryBatch); a caller that runs several of them as
// one action (the Settings save, the close) opens a batch around them.
#include "core/state.h"
#include "core/window_port.h"
#include "platform/text.h"

namespace kv {

// Once at start: the program path, the server list, the skin, the game folder, the flags,
// then the window placement (through the port, value by value). A damaged store that was
// set aside, or a server count above the entries stored, is told through the port.
void LoadSettings(LauncherState& state, TServerList& servers, MainWindowPort& window,
                  const AnsiString& programPath);

// The game installer's "InstallPath" from HKEY_LOCAL_MACHINE; `found` tells whether the key
// opened. Empty when the key or the value is missing.
AnsiString ReadInstallPath(bool* found = nullptr);

// Stores Servers: Listview0.. and "počet".
void SaveServerList(const TServerList& servers);

// The close handler's store: the program path, then the placement.
void StoreOnClose(const WindowPlacement& placement, const AnsiString& programPath);

// The Settings dialog's controls as the store sees them.
struct SettingsDialogValues {
  AnsiString Edit1;  // game folder
  AnsiString Edit5;  // skin file field
  bool CheckBox1 = true;   // start with the desktop
  bool CheckBox3 = false;  // skins on
  bool CheckBox4 = false;
  bool CheckBox5 = true;
  bool CheckBox6 = false;
  bool CheckBox7 = true;
  bool RadioButton1 = true;
  bool RadioButton2 = false;
  bool RadioButton3 = false;
};

// Loading at the dialog's creation: Edit1 (installer record or stored folder by
// `settingsSaved`), then the radio buttons and CheckBox1, 4, 5, 6, 7.
void LoadDialogAtCreate(SettingsDialogValues& values, bool settingsSaved);
// Loading at each activation: as creation without CheckBox6/7, then CheckBox3 (only when
// the value exists) and Edit5. The caller sets SettingsDialogShown before, compares the skin
// fields to run their change handlers, and runs the skin box's click handler after.
void LoadDialogAtActivate(SettingsDialogValues& values, bool settingsSaved);
// The save's store writes in order (game folder, skin, options, CheckBox2, autostart).
void SaveDialog(const SettingsDialogValues& values, bool settingsDialogShown,
                const AnsiString& programPath);

}  // namespace kv
