#pragma once
// The desktop's notification area as the tray icon sees it: which kind the icon takes, whether
// that tray is there now, and when that may have changed. Qt settles the kind of its tray icon
// for the whole run the first time it is asked, so the icon is made only once a tray is there:
// a panel that starts after the launcher is used too.
#include <QObject>

namespace kv {

class TrayHost : public QObject {
  Q_OBJECT
 public:
  enum class Kind { None, StatusNotifier, XEmbed };

  // Made before the first tray icon, so that it sees the desktop as Qt does.
  static TrayHost& Instance();

  // The kind of the icon: None until a tray first comes, then the one Qt takes, for the run.
  virtual Kind IconKind() const = 0;
  // Whether the notification area of that kind is there now.
  virtual bool Available() const = 0;
  // Whether the desktop has been asked and its answer is still to come; a minimise meanwhile
  // is decided on the answer.
  virtual bool Asking() const = 0;
  // Whether a single click on the icon asks for the window: hosts that send only a click
  // (StatusNotifier's Activate) have no double click.
  bool ClickShowsWindow() const { return IconKind() == Kind::StatusNotifier; }

 signals:
  // The notification area may have come or gone, or an answer came: ask again.
  void MayHaveChanged();

 protected:
  using QObject::QObject;
};

}  // namespace kv
