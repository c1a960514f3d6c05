#include "platform/gui/form.h"

#include <QEventLoop>
#include <QShowEvent>
#include <QWindow>

#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"

namespace kv {

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  Application::Instance().RegisterForm(this);
}

void TForm::ShowModal() {
  if (isVisible() || inModal_) {
    ErrorBox("Cannot make a visible window modal");
    return;
  }
  Application& app = Application::Instance();
  inModal_ = true;
  app.EnterModal();
  // Modal to the main window only, as the tray menu and the About window opened from it
  // stay usable meanwhile.
  TForm* main = app.MainForm();
  if (main && main != this) {
    main->winId();
    winId();
    windowHandle()->setTransientParent(main->windowHandle());
  }
  setWindowModality(Qt::WindowModal);
  QEventLoop loop;
  loop_ = &loop;
  Show();
  if (isVisible()) loop.exec();
  loop_ = nullptr;
  setWindowModality(Qt::NonModal);
  app.LeaveModal();
  inModal_ = false;
}

void TForm::Show() {
  show();
  raise();
  activateWindow();
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) Application::Instance().Guard([this] { FormShow(); });
}

void TForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (loop_ && !event->spontaneous()) loop_->quit();
}

}  // namespace kv
