#pragma once
// The About dialog.
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/gui/form.h"

namespace kv {

class TForm2 : public TForm {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);

  // The form's published components: reachable by name for tests; other windows never touch
  // them. Each with its caption.
  QPlainTextEdit* Memo1;  // "Client - Kelvarra", then the contact lines; read-only
  QWidget* Panel1;        // the buttons along the bottom
  QPushButton* Button1;   //   "Verze"
  QPushButton* Button2;   //   "Domovská stránka"
  QPushButton* Button3;   //   "Aktualizace"
  QPushButton* Button4;   //   "Nápověda"

  void Memo1Enter();    // the memo gets the focus: the contact lines once more
  void Button1Click();  // "Verze"
  void Button2Click();  // "Domovská stránka"
  void Button3Click();  // "Aktualizace"
  void Button4Click();  // "Nápověda"

 signals:
  // The buttons ask for the main window's commands of the same names.
  void VersionsRequested();  // "Verze"
  void HomePageRequested();  // "Domovská stránka"
  void UpdateRequested();    // "Aktualizace"
  void HelpRequested();      // "Nápověda"
};

// The dialog by its form name; set by its constructor. Other windows reach it only through
// the links ui/window_links.cpp makes.
extern TForm2* Form2;

}  // namespace kv
