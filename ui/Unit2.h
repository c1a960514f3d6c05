#pragma once
// The About dialog.
#include <QPushButton>
#include <QPlainTextEdit>

#include "platform/gui/form.h"

namespace kv {

class TForm2 : public TForm {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);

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
};

extern TForm2* Form2;

}  // namespace kv
