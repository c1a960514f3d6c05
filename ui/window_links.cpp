#include "ui/window_links.h"

#include "platform/gui/application.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace kv {

namespace {

// Runs a handler of the main window on a signal. The handler's errors are shown inside the
// slot: an exception must not leave a slot through Qt's signal delivery.
template <class Signal>
void RunOn(TForm2& sender, Signal signal, TMain& main, void (TMain::*handler)()) {
  QObject::connect(&sender, signal, &main, Guarded(&main, handler));
}

}  // namespace

// Every connection is direct (the windows share one thread): a handler has finished when
// the signal returns.
void LinkWindows(TMain& main, TForm2& about, TForm3& settings) {
  main.SetDialogs(&about, &settings);

  // F1, F2, F3 and Ctrl+F4 act from the About dialog too.
  main.ShareShortcuts(about);
  RunOn(about, &TForm2::VersionsRequested, main, &TMain::Overzch1Click);
  RunOn(about, &TForm2::HomePageRequested, main, &TMain::Domovskstrnka1Click);
  RunOn(about, &TForm2::UpdateRequested, main, &TMain::Aktualizace1Click);
  RunOn(about, &TForm2::HelpRequested, main, &TMain::Npovda1Click);

  settings.SetOwner(main);
  QObject::connect(&main, &TMain::TrayAvailabilityChanged, &settings, &TForm3::ShowTrayNeed);
  QObject::connect(&settings, &TForm3::SkinActiveChanged, &main, &TMain::SetSkinActive);
  QObject::connect(&settings, &TForm3::SkinFileChanged, &main, &TMain::SetSkinFile);
}

}  // namespace kv
