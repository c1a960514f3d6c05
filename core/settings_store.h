#pragma once
// The registry work of the launcher: start-up, close, the server list and the Settings
// dialog's loading and saving. Each routine makes its own registry objects and frees them on
// every path; registry errors propagate to the caller's error box. Each routine that stores
// stores all its values or none (one RegistryBatch); a caller that runs several of them as
// one action (the Settings save, the close) opens a batch around them.
#include "core/settings_options.h"
#include "core/state.h"
#include "core/window_port.h"
#include "platform/text.h"

namespace kv {

class RegistryBatch;

// Once at start: the program path, the server list, the skin, the game folder, the flags,
// the Wine setup (put in use at once), then the window placement (through the port, value by
// value). A damaged store that was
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

// Loading at the dialog's creation: the options read at creation (StoredOptions()), the
// game folder from the installer record until `settingsSaved`, the Wine setup.
void LoadDialogAtCreate(SettingsDialogValues& values, bool settingsSaved);
// Loading at each activation: the options read at activation, then ShowSkins (only when the
// value exists), SkinFile and the Wine setup. The caller sets SettingsDialogShown before, compares the skin
// fields to run their change handlers, and runs the skin box's click handler after.
void LoadDialogAtActivate(SettingsDialogValues& values, bool settingsSaved);
// The save's writes in order: the game folder, the skin, the flags of StoredOptions()
// (CheckBox2 records `settingsDialogShown`), the start-up value with its autostart entry, the
// Wine setup.
void SaveDialog(const SettingsDialogValues& values, bool settingsDialogShown,
                const AnsiString& programPath);

// Start at login, in `batch`: the Windows start-up value "ClientKvR" (the program path,
// quoted when it holds spaces) and, in the same commit, the desktop's autostart entry that
// runs it; both removed when `on` is false.
void StoreStartAtLogin(RegistryBatch& batch, bool on, const AnsiString& programPath);

// What one user action stores, in one write or not at all:
// the Settings dialog's save (its values, then the server list; once stored, its Wine setup
// is put in use) ...
void SaveDialogAndServerList(const SettingsDialogValues& values, bool settingsDialogShown,
                             const AnsiString& programPath, const TServerList& servers);
// ... and the close (the server list, the program path, the placement).
void StoreOnCloseWithServerList(const TServerList& servers, const WindowPlacement& placement,
                                const AnsiString& programPath);

}  // namespace kv
