#pragma once
// The links between the program's three windows. No window knows another's class: the main
// window opens the dialogs as forms, the About dialog's buttons signal the commands they ask
// for, and the Settings dialog shows and saves through SettingsOwner.
namespace kv {

class TMain;
class TForm2;
class TForm3;

// Made once, after the three windows and before the Settings dialog's creation handler.
void LinkWindows(TMain& main, TForm2& about, TForm3& settings);

}  // namespace kv
