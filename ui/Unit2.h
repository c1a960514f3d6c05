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
  // them.
  QPlainTextEdit* Memo1;
  QWidget* Panel1;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;

  void Memo1Enter();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();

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
