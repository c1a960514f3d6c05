#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/gui/tray_host.h"
#include "platform/gui/x11_window.h"

namespace kv {

namespace {

const QString kBus = QStringLiteral("org.freedesktop.DBus");
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kHostRegistered = QStringLiteral("IsStatusNotifierHostRegistered");
// The names StatusNotifier hosts (panels) own on the bus while they run.
const QString kHostPrefixes[] = {QStringLiteral("org.kde.StatusNotifierHost-"),
                                 QStringLiteral("org.freedesktop.StatusNotifierHost-")};
constexpr int kAnswerBoundMs = 5000;

bool IsHostName(const QString& name) {
  for (const QString& prefix : kHostPrefixes)
    if (name.startsWith(prefix)) return true;
  return false;
}

// Asked the way Qt asks when it chooses its tray icon's kind (through the watcher's
// introspection), so that both come to the same answer. Blocking, as Qt's own question is, and
// asked once at start, where the window's first showing waits for the answer.
bool WatcherSaysHostRegistered(QDBusConnection& bus) {
  QDBusInterface watcher(kWatcher, kWatcherPath, kWatcher, bus);
  return watcher.isValid() && watcher.property(qPrintable(kHostRegistered)).toBool();
}

// Both kinds of tray, watched from the start: a StatusNotifier host on the session bus (Plasma,
// AppIndicator, waybar and most panels today) and, on X11, an X tray (XEmbed).
class DesktopTrays final : public TrayHost, private QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  explicit DesktopTrays(QObject* parent)
      : TrayHost(parent),
        bus_(QDBusConnection::sessionBus()),
        x11_(QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (bus_.isConnected()) {
      bus_.connect(kBus, QStringLiteral("/org/freedesktop/DBus"), kBus,
                   QStringLiteral("NameOwnerChanged"), this,
                   SLOT(NameOwnerChanged(QString, QString, QString)));
      for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.connect(kWatcher, kWatcherPath, kWatcher, signal, this, SLOT(Ask()));
      if (const QDBusConnectionInterface* names = bus_.interface()) {
        const QStringList owned = names->registeredServiceNames();
        for (const QString& name : owned)
          if (IsHostName(name)) hosts_.insert(name);
        watcherThere_ = owned.contains(kWatcher);
        hostNamesSeen_ = !hosts_.isEmpty();
      }
      hostRegistered_ = watcherThere_ && WatcherSaysHostRegistered(bus_);
    }
    if (x11_) {
      xTray_ = XTrayPresent();
      qApp->installNativeEventFilter(this);
    }
    Choose();
  }
  ~DesktopTrays() override {
    if (x11_) qApp->removeNativeEventFilter(this);
  }

  Kind IconKind() const override { return kind_; }
  bool Available() const override {
    switch (kind_) {
      case Kind::StatusNotifier: return StatusNotifierShown();
      case Kind::XEmbed: return QSystemTrayIcon::isSystemTrayAvailable();  // Qt's kind is set now
      case Kind::None: break;
    }
    return false;
  }
  bool Asking() const override { return answered_ != asked_; }

 private slots:
  void NameOwnerChanged(const QString& name, const QString&, const QString& owner) {
    if (name == kWatcher) {
      // A watcher that came (or took over the name) is asked; until it answers, the last
      // answer stands.
      watcherThere_ = !owner.isEmpty();
      if (watcherThere_)
        Ask();
      else
        hostRegistered_ = false;
      Changed();
    } else if (IsHostName(name)) {
      if (owner.isEmpty()) {
        hosts_.remove(name);
      } else {
        hosts_.insert(name);
        hostNamesSeen_ = true;
      }
      Changed();
    }
  }

  // Asks the watcher, without waiting for it, whether a host shows its items; only the answer
  // to the latest question counts. A watcher that does not answer within the bound counts as
  // none.
  void Ask() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcher << kHostRegistered;
    const int asked = ++asked_;
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(get, kAnswerBoundMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer, asked] {
      answer->deleteLater();
      if (asked != asked_) return;
      const QDBusPendingReply<QDBusVariant> reply = *answer;
      hostRegistered_ = reply.isValid() && reply.value().variant().toBool();
      answered_ = asked;
      Changed();
    });
  }

 private:
  // A watcher that counts a host, and, where hosts own names of their own, one of them still
  // runs: Plasma's watcher (in kded) outlives the panel and goes on counting its host.
  bool StatusNotifierShown() const {
    return watcherThere_ && hostRegistered_ && (hosts_.size() > 0 || !hostNamesSeen_);
  }

  // The first tray that is there decides the icon's kind, as Qt decides it when the icon is
  // made: a StatusNotifier host before an X tray.
  void Choose() {
    if (kind_ != Kind::None) return;
    if (StatusNotifierShown())
      kind_ = Kind::StatusNotifier;
    else if (xTray_)
      kind_ = Kind::XEmbed;
  }

  void Changed() {
    Choose();
    emit MayHaveChanged();
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (!posted_ && MayChangeTray(type, message)) {
      // Asked once Qt itself has seen the event.
      posted_ = true;
      QTimer::singleShot(0, this, [this] {
        posted_ = false;
        xTray_ = XTrayPresent();
        Changed();
      });
    }
    return false;
  }

  QDBusConnection bus_;
  const bool x11_;
  Kind kind_ = Kind::None;
  bool watcherThere_ = false;
  bool hostRegistered_ = false;
  QSet<QString> hosts_;
  bool hostNamesSeen_ = false;
  bool xTray_ = false;
  int asked_ = 0;
  int answered_ = 0;
  bool posted_ = false;
};

}  // namespace

TrayHost& TrayHost::Instance() {
  static TrayHost* host = new DesktopTrays(qApp);  // lives as long as the QApplication
  return *host;
}

}  // namespace kv

#include "tray_host_linux.moc"
