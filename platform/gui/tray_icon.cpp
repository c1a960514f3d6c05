#include "platform/gui/tray_icon.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "platform/gui/application.h"
#include "platform/gui/tray_host.h"
#include "platform/gui/tray_icon_test_hook.h"

namespace kv {

TCoolTrayIcon::TCoolTrayIcon(QWidget* mainForm) : QObject(mainForm), mainForm_(mainForm) {
  // The host first: it sees the desktop as Qt does when the icon is made.
  TrayHost& host = TrayHost::Instance();
  icon_ = new QSystemTrayIcon(this);
  mainForm_->installEventFilter(this);
  connect(icon_, &QSystemTrayIcon::activated, this,
          [this, &host](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick ||
                (r == QSystemTrayIcon::Trigger && host.ClickShowsWindow()))
              emit DblClick();
          });
  trayAvailable_ = TrayAvailable();
  connect(&host, &TrayHost::MayHaveChanged, this, &TCoolTrayIcon::CheckTray);
}

void TCoolTrayIcon::CheckTray() {
  const bool available = TrayAvailable();
  if (available == trayAvailable_) return;
  trayAvailable_ = available;
  emit TrayAvailabilityChanged(available);
  if (!available && !mainForm_->isVisible() && !Application::Instance().Terminated())
    ShowMainForm();
}

void TCoolTrayIcon::SetHint(const QString& hint) { icon_->setToolTip(hint); }
void TCoolTrayIcon::SetIcon(const QIcon& icon) { icon_->setIcon(icon); }
void TCoolTrayIcon::SetPopupMenu(QMenu* menu) { icon_->setContextMenu(menu); }
void TCoolTrayIcon::SetIconVisible(bool visible) {
  icon_->setVisible(visible && TrayHost::Instance().CanShowIcon());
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
  Application& app = Application::Instance();
  app.Restore();
  if (mainForm_->isMinimized())
    mainForm_->setWindowState(mainForm_->windowState() & ~Qt::WindowMinimized);
  mainForm_->show();
  app.BringToFront();
}

bool TCoolTrayIcon::eventFilter(QObject* watched, QEvent* event) {
  // Minimised with MinimizeToTray on: hide the window and its taskbar entry, unless there is
  // no tray to bring it back from. Decided when it is minimised: on Wayland, where the
  // compositor never tells, the window calls itself restored again at once.
  if (watched == mainForm_ && event->type() == QEvent::WindowStateChange &&
      mainForm_->isMinimized() && MinimizeToTray && TrayAvailable()) {
    hidePending_ = true;
    QTimer::singleShot(0, mainForm_, [this] {
      if (hidePending_) mainForm_->hide();
      hidePending_ = false;
    });
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kv
