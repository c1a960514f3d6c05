#include "platform/gui/tray_icon.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "platform/gui/application.h"
#include "platform/gui/x11_window.h"

namespace kv {

TCoolTrayIcon::TCoolTrayIcon(QWidget* mainForm)
    : QObject(mainForm), mainForm_(mainForm), icon_(new QSystemTrayIcon(this)) {
  mainForm_->installEventFilter(this);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::DoubleClick) emit DblClick();
  });
  trayAvailable_ = TrayAvailable();
  // A tray of the X desktop announces itself to the root window and is watched for its end.
  qApp->installNativeEventFilter(this);
}

TCoolTrayIcon::~TCoolTrayIcon() { qApp->removeNativeEventFilter(this); }

bool TCoolTrayIcon::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (!checkPosted_ && MayChangeTray(type, message)) {
    // Asked once Qt itself has seen the event.
    checkPosted_ = true;
    QTimer::singleShot(0, this, [this] {
      checkPosted_ = false;
      CheckTray();
    });
  }
  return false;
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
void TCoolTrayIcon::SetIconVisible(bool visible) { icon_->setVisible(visible); }

namespace {
std::optional<bool> trayForTesting;
}  // namespace

bool TCoolTrayIcon::TrayAvailable() {
  return trayForTesting ? *trayForTesting : QSystemTrayIcon::isSystemTrayAvailable();
}

void TCoolTrayIcon::SetTrayAvailableForTesting(std::optional<bool> available) {
  trayForTesting = available;
}

void TCoolTrayIcon::ShowMainForm() {
  Application& app = Application::Instance();
  app.Restore();
  if (mainForm_->isMinimized())
    mainForm_->setWindowState(mainForm_->windowState() & ~Qt::WindowMinimized);
  mainForm_->show();
  app.BringToFront();
}

bool TCoolTrayIcon::eventFilter(QObject* watched, QEvent* event) {
  // Minimised with MinimizeToTray on: hide the window and its taskbar entry, unless there is
  // no tray to bring it back from.
  if (watched == mainForm_ && event->type() == QEvent::WindowStateChange &&
      mainForm_->isMinimized() && MinimizeToTray && TrayAvailable()) {
    QTimer::singleShot(0, mainForm_, [this] {
      if (mainForm_->isMinimized()) mainForm_->hide();
    });
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kv
