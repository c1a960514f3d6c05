#pragma once
// The Settings dialog.
#include "platform/gui/form.h"

namespace kv {

class TForm3 : public TForm {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);
  // Creation handler: runs once, after the main window's creation.
  void FormCreate();
};

extern TForm3* Form3;

}  // namespace kv
