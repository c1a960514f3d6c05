#pragma once
// What the Settings dialog needs of the window that keeps the settings in memory: the facts
// it shows and where a save goes. Direct calls rather than signals, because a save must report
// its failure to the Save handler: a store write that fails raises out of SaveSettings, the
// handler's guard shows the error box and the dialog stays open. Qt does not carry an
// exception out of a slot back through a signal.
#include "core/settings_options.h"
#include "core/state.h"

namespace kv {

class SettingsOwner {
 public:
  virtual ~SettingsOwner() = default;
  // Whether the settings were ever saved; until then the dialog offers the installer's folder.
  virtual bool SettingsSaved() const = 0;
  // The server list as the program uses it now.
  virtual const TServerList& ServerList() const = 0;
  // The dialog has been shown (a save records that it was).
  virtual void SettingsDialogShown() = 0;
  // Takes the dialog's values and server list into the program, stores both in one store
  // write and rebuilds the menus from the new list, also when the write fails.
  virtual void SaveSettings(const SettingsDialogValues& values, TServerList servers) = 0;
};

}  // namespace kv
