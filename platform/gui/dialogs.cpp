#include "platform/gui/dialogs.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/gui/application.h"
#include "platform/gui/dialogs_test_hook.h"
#include "platform/gui/qt_text.h"
#include "platform/log.h"

namespace kv {

namespace {
DialogAnswerer* answerer = nullptr;

// A box of the application, plain text only, owned by the active window.
int RunBox(QMessageBox::Icon icon, const QString& title, const QString& text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, title, text, buttons, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(defaultButton);
  // Declared after the box, so it is destroyed first: the record is restored before the box itself
  // goes.
  const auto modal = Application::Instance().EnterModalLoop();
  return box.exec();
}
}  // namespace

void SetDialogAnswerer(DialogAnswerer* a) { answerer = a; }
DialogAnswerer* GetDialogAnswerer() { return answerer; }

void ShowMessageBox(const AnsiString& text) {
  QString unused;
  if (answerer && answerer->Answer("message", Q(text), unused)) return;
  RunBox(QMessageBox::NoIcon, Application::Instance().Title(), Q(text), QMessageBox::Ok,
         QMessageBox::Ok);
}

bool ConfirmBox(const AnsiString& text) {
  // A question asked while the program is ending closes at once as No.
  if (Application::Instance().Terminated()) return false;
  QString result;
  // Only the exact text "yes" confirms; a result left empty counts as No, while a false return
  // falls through to the real box.
  if (answerer && answerer->Answer("confirm", Q(text), result)) return result == "yes";
  return RunBox(QMessageBox::Question, Application::Instance().Title(), Q(text),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

void ErrorBox(const QString& text, const std::string& cause) {
  // The box tells the player what; the log keeps for whoever helps where and why.
  std::string line = "\"" + text.toStdString() + "\"";
  if (!cause.empty()) line += ": " + cause;
  log::Error("error box", Utf8String(line));
  QString unused;
  if (answerer && answerer->Answer("error", text, unused)) return;
  RunBox(QMessageBox::Critical, Application::Instance().Title(), text, QMessageBox::Ok,
         QMessageBox::Ok);
}

}  // namespace kv
