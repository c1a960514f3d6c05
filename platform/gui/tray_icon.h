#pragma once
// The notification-area icon with minimise-to-tray, in an X tray or with a StatusNotifier host.
// Where the desktop has no tray, minimising never hides the window, and a window hidden in a
// tray that goes away is shown again, so the user cannot lose it. The icon is made once a tray
// is there, also one that comes after the start.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace kv {

class TCoolTrayIcon : public QObject {
  Q_OBJECT
 public:
  explicit TCoolTrayIcon(QWidget* mainForm);

  void SetHint(const QString& hint);
  void SetIcon(const QIcon& icon);
  void SetPopupMenu(QMenu* menu);
  void SetIconVisible(bool visible);
  bool MinimizeToTray = true;

  // Restores the application, a minimised main form to normal, shows it and brings it to
  // the front.
  void ShowMainForm();
  // Whether a tray is there to hide to.
  static bool TrayAvailable();

 signals:
  // A double click on the icon; with a host that has none, its click (StatusNotifier's
  // Activate).
  void DblClick();
  // The desktop's tray came or went.
  void TrayAvailabilityChanged(bool available);

 public:
  // Asks the desktop again whether it has a tray; shows a window hidden in a tray that went.
  void CheckTray();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Makes the icon once the desktop has a tray, with what it was given before.
  void MakeIconWhenTrayCame();
  void HideToTray();

  QWidget* mainForm_;
  QSystemTrayIcon* icon_ = nullptr;
  QString hint_;
  QIcon picture_;
  QPointer<QMenu> menu_;
  bool iconVisible_ = false;
  bool trayAvailable_ = false;
  // A minimise asked to hide the window, and nothing has shown it since.
  bool hidePending_ = false;
  // A minimise came while the desktop's answer on its tray was awaited.
  bool hideOnAnswer_ = false;
  // Shown again, and not yet on screen since.
  bool comingBack_ = false;
};

}  // namespace kv
