#pragma once
// The notification-area icon with minimise-to-tray. Where the desktop has no tray, minimising
// never hides the window, so the user cannot lose it.
#include <QObject>
#include <QPointer>
#include <optional>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace kv {

class TCoolTrayIcon : public QObject {
  Q_OBJECT
 public:
  explicit TCoolTrayIcon(QWidget* mainForm);
  ~TCoolTrayIcon() override;

  void SetHint(const QString& hint);
  void SetIcon(const class QIcon& icon);
  void SetPopupMenu(QMenu* menu);
  void SetIconVisible(bool visible);
  bool MinimizeToTray = true;

  // Restores the application, a minimised main form to normal, shows it and brings it to
  // the front.
  void ShowMainForm();
  // Whether a tray is there to hide to.
  static bool TrayAvailable();
  // Tests pretend a desktop with or without a tray; nullopt asks the desktop again.
  static void SetTrayAvailableForTesting(std::optional<bool> available);

 signals:
  void DblClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* mainForm_;
  QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace kv
