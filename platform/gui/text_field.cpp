#include "platform/gui/text_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolTip>
#include <QValidator>

#include "platform/gui/qt_text.h"

namespace kv {
namespace {

// Text that comes back unchanged from code page 1250 is text the store can hold.
class AnsiValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& /*position*/) const override {
    return Q(FromQ(input)) == input ? Acceptable : Invalid;
  }
};

}  // namespace

const char* AnsiTextRefusal() {
  return "Tento znak nelze uložit (jen znaky sady Windows-1250).";
}

void TakeOnlyAnsiText(QLineEdit* edit) {
  edit->setValidator(new AnsiValidator(edit));
  QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit] {
    QApplication::beep();
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())),
                       QString::fromUtf8(AnsiTextRefusal()), edit);
  });
}

}  // namespace kv
