#include "platform/gui/tray_icon.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/gui/application.h"
#include "platform/gui/tray_host.h"
#include "platform/gui/tray_icon_test_hook.h"

namespace kv {

TCoolTrayIcon::TCoolTrayIcon(QWidget* mainForm) : QObject(mainForm), mainForm_(mainForm) {
  // The host first: it sees the desktop as Qt does when the icon is made.
  TrayHost& host = TrayHost::Instance();
  mainForm_->installEventFilter(this);
  trayAvailable_ = TrayAvailable();
  connect(&host, &TrayHost::MayHaveChanged, this, &TCoolTrayIcon::CheckTray);
  MakeIconWhenTrayCame();
}

void TCoolTrayIcon::MakeIconWhenTrayCame() {
  TrayHost& host = TrayHost::Instance();
  if (icon_ || host.IconKind() == TrayHost::Kind::None) return;
  icon_ = new QSystemTrayIcon(this);
  connect(icon_, &QSystemTrayIcon::activated, this,
          [this, &host](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick ||
                (r == QSystemTrayIcon::Trigger && host.ClickShowsWindow()))
              emit DblClick();
          });
  icon_->setToolTip(hint_);
  icon_->setIcon(picture_);
  icon_->setContextMenu(menu_);
  icon_->setVisible(iconVisible_);
}

void TCoolTrayIcon::CheckTray() {
  MakeIconWhenTrayCame();
  const bool available = TrayAvailable();
  if (hideOnAnswer_ && !TrayHost::Instance().Asking()) {
    hideOnAnswer_ = false;
    if (available && MinimizeToTray && mainForm_->isMinimized()) HideToTray();
  }
  if (available == trayAvailable_) return;
  trayAvailable_ = available;
  emit TrayAvailabilityChanged(available);
  if (!available && !mainForm_->isVisible() && !Application::Instance().Terminated())
    ShowMainForm();
}

void TCoolTrayIcon::SetHint(const QString& hint) {
  hint_ = hint;
  if (icon_) icon_->setToolTip(hint);
}
void TCoolTrayIcon::SetIcon(const QIcon& icon) {
  picture_ = icon;
  if (icon_) icon_->setIcon(icon);
}
void TCoolTrayIcon::SetPopupMenu(QMenu* menu) {
  menu_ = menu;
  if (icon_) icon_->setContextMenu(menu);
}
void TCoolTrayIcon::SetIconVisible(bool visible) {
  iconVisible_ = visible;
  if (icon_) icon_->setVisible(visible);
}

namespace {
std::optional<bool> trayForTesting;
}  // namespace

bool TCoolTrayIcon::TrayAvailable() {
  return trayForTesting ? *trayForTesting : TrayHost::Instance().Available();
}

void SetTrayAvailableForTests(std::optional<bool> available) {
  trayForTesting = available;
}

void TCoolTrayIcon::ShowMainForm() {
  hidePending_ = false;
  hideOnAnswer_ = false;
  comingBack_ = !(mainForm_->windowHandle() && mainForm_->windowHandle()->isExposed());
  Application& app = Application::Instance();
  app.Restore();
  if (mainForm_->isMinimized())
    mainForm_->setWindowState(mainForm_->windowState() & ~Qt::WindowMinimized);
  mainForm_->show();
  if (QWindow* window = mainForm_->windowHandle()) window->installEventFilter(this);
  app.BringToFront();
}

void TCoolTrayIcon::HideToTray() {
  hidePending_ = true;
  QTimer::singleShot(0, mainForm_, [this] {
    if (hidePending_) mainForm_->hide();
    hidePending_ = false;
  });
}

bool TCoolTrayIcon::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && watched == mainForm_->windowHandle() &&
      mainForm_->windowHandle()->isExposed())
    comingBack_ = false;
  if (watched != mainForm_ || event->type() != QEvent::WindowStateChange ||
      !mainForm_->isMinimized())
    return QObject::eventFilter(watched, event);
  if (comingBack_ && event->spontaneous()) {
    // An X window manager reports the minimise before the hide late, or maps the window
    // minimised once more: not a new minimise of a window the user has not seen yet. It comes
    // back again.
    QTimer::singleShot(0, mainForm_, [this] {
      if (comingBack_ && mainForm_->isMinimized()) ShowMainForm();
    });
  } else if (MinimizeToTray) {
    // Minimised with MinimizeToTray on: hide the window and its taskbar entry, unless there is
    // no tray to bring it back from. Decided when it is minimised: on Wayland, where the
    // compositor never tells, the window calls itself restored again at once.
    if (TrayAvailable())
      HideToTray();
    else if (!trayForTesting && TrayHost::Instance().Asking())
      hideOnAnswer_ = true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kv
