#pragma once
// The desktop's notification area as the tray icon sees it: what kind the desktop has,
// whether it is there now, and when that may have changed. Qt chooses the kind when the
// first tray icon is made and keeps it for the run; the host follows that choice.
#include <QObject>

namespace kv {

class TrayHost : public QObject {
  Q_OBJECT
 public:
  // Made before the first tray icon, so that it sees the desktop as Qt does.
  static TrayHost& Instance();

  // Whether an icon can be shown at all this run; where it cannot, showing one only makes
  // Qt warn.
  virtual bool CanShowIcon() const = 0;
  // Whether the notification area is there now.
  virtual bool Available() const = 0;
  // Whether a single click on the icon asks for the window: hosts that send only a click
  // (StatusNotifier's Activate) have no double click.
  virtual bool ClickShowsWindow() const = 0;

 signals:
  // The notification area may have come or gone: ask Available() again.
  void MayHaveChanged();

 protected:
  using QObject::QObject;
};

}  // namespace kv
