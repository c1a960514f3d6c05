#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/gui/tray_host.h"
#include "platform/gui/x11_window.h"

namespace kv {

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kHostRegistered = QStringLiteral("IsStatusNotifierHostRegistered");
constexpr int kAnswerBoundMs = 5000;

// Asked the way Qt asks when it chooses its tray icon's kind (through the watcher's
// introspection), so that both come to the same answer.
bool StatusNotifierHostRegistered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusInterface watcher(kWatcher, kWatcherPath, kWatcher, bus);
  return watcher.isValid() && watcher.property(qPrintable(kHostRegistered)).toBool();
}

// A StatusNotifier host on the session bus (Plasma, AppIndicator and most panels today). Qt
// registers the icon with each watcher that comes; the watcher's name and the hosts it counts
// tell whether one shows it.
class StatusNotifierHost final : public TrayHost {
  Q_OBJECT
 public:
  explicit StatusNotifierHost(QObject* parent) : TrayHost(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto* names =
        new QDBusServiceWatcher(kWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(names, &QDBusServiceWatcher::serviceUnregistered, this, [this] { Set(false); });
    connect(names, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierHost::Ask);
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
      bus.connect(kWatcher, kWatcherPath, kWatcher, signal, this, SLOT(Ask()));
  }

  bool CanShowIcon() const override { return true; }
  bool Available() const override { return present_; }
  bool ClickShowsWindow() const override { return true; }

 private slots:
  // Asks a watcher that came, or whose hosts changed, whether a host shows its items. Asked
  // at once, so that a minimise right after the panel's return already finds it; a watcher
  // that does not answer within the bound counts as none.
  void Ask() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcher << kHostRegistered;
    const QDBusReply<QDBusVariant> reply =
        QDBusConnection::sessionBus().call(get, QDBus::Block, kAnswerBoundMs);
    Set(reply.isValid() && reply.value().variant().toBool());
  }

 private:
  void Set(bool present) {
    if (present == present_) return;
    present_ = present;
    emit MayHaveChanged();
  }

  bool present_ = true;
};

// An X tray (XEmbed). It announces itself to the root window and goes with its window: a
// client message or a window destroyed may mean it came or went.
class XEmbedHost final : public TrayHost, private QAbstractNativeEventFilter {
 public:
  explicit XEmbedHost(QObject* parent) : TrayHost(parent) { qApp->installNativeEventFilter(this); }
  ~XEmbedHost() override { qApp->removeNativeEventFilter(this); }

  bool CanShowIcon() const override { return true; }
  bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
  bool ClickShowsWindow() const override { return false; }

 private:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (!posted_ && MayChangeTray(type, message)) {
      // Asked once Qt itself has seen the event.
      posted_ = true;
      QTimer::singleShot(0, this, [this] {
        posted_ = false;
        emit MayHaveChanged();
      });
    }
    return false;
  }

  bool posted_ = false;
};

// No notification area for this run: Qt has no X tray outside X11 (native Wayland), and it
// takes a StatusNotifier host only when one is there at start.
class NoHost final : public TrayHost {
 public:
  using TrayHost::TrayHost;
  bool CanShowIcon() const override { return false; }
  bool Available() const override { return false; }
  bool ClickShowsWindow() const override { return false; }
};

}  // namespace

TrayHost& TrayHost::Instance() {
  static TrayHost* host = []() -> TrayHost* {  // lives as long as the QApplication
    if (StatusNotifierHostRegistered()) return new StatusNotifierHost(qApp);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return new XEmbedHost(qApp);
    return new NoHost(qApp);
  }();
  return *host;
}

}  // namespace kv

#include "tray_host_linux.moc"
