#include "platform/gui/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/folders.h"
#include "platform/log.h"
#include "platform/user_dirs.h"

namespace kv {

namespace {

constexpr const char* kRequest = "show\n";
// Sent before the request: the desktop's activation token of the later start, with which a
// Wayland compositor lets the running launcher's window come forward. Older launchers ignore
// the line.
constexpr const char* kTokenLine = "token ";
constexpr const char* kTokenVariable = "XDG_ACTIVATION_TOKEN";

// Tokens are short printable text; anything else is not passed on.
bool IsToken(const QByteArray& token) {
  return !token.isEmpty() && token.size() <= 1024 &&
         std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// The private folder of ours in the temp folder (mode 0700); empty when it cannot be had.
std::string PrivateFolder() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") +
                             "/kelvarra-client-" + std::to_string(::getuid());
  return CreatePrivateFolder(HostPath(folder)) ? folder : std::string();
}

// Opens the lock in `folder`; -1 with errno when it cannot be had there.
int OpenLock(const std::string& folder) {
  return ::open((folder + "/kelvarra-client.lock").c_str(),
                O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

std::string SingleInstance::Folder() {
  // A runtime folder that takes no lock (read-only, missing) would let every start run.
  if (const HostPath runtime = XdgRuntimeDir(); !runtime.empty()) {
    const int lock = OpenLock(runtime.str());
    if (lock >= 0) {
      ::close(lock);
      return runtime.str();
    }
    log::Warning("start", Utf8String("cannot use XDG_RUNTIME_DIR " + runtime.str() + ": " +
                                     std::strerror(errno) + "; the private folder is used"));
  }
  return PrivateFolder();
}

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() {
  if (lock_ >= 0) ::close(lock_);
}

bool SingleInstance::Claim() {
  const std::string folder = Folder();
  if (folder.empty()) {
    log::Warning("start",
                 "no private folder for the launcher's socket; a second launcher is not prevented");
    return true;
  }
  const QString socket = QString::fromStdString(folder + "/kelvarra-client.socket");
  // The lock decides who runs; the kernel drops it with the process, so a crash leaves
  // nothing that blocks the next start (the stale socket is replaced).
  lock_ = OpenLock(folder);
  if (lock_ < 0) {
    log::Warning("start", Utf8String("cannot open the lock in " + folder + ": " +
                                     std::strerror(errno)));
    return true;
  }
  if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
    Listen(socket);
    return true;
  }
  ::close(lock_);
  lock_ = -1;
  if (!AskRunning(socket))
    log::Warning("start", "the running launcher did not answer; this start ends");
  return false;
}

void SingleInstance::Listen(const QString& path) {
  QLocalServer::removeServer(path);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(path)) {
    log::Warning("start", Utf8String("cannot listen on " + path.toStdString() + ": " +
                                     server_->errorString().toStdString()));
    return;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QLocalSocket::readyRead, this,
              [this, client, token = QByteArray()]() mutable {
                while (client->canReadLine()) {
                  const QByteArray line = client->readLine();
                  if (line.startsWith(kTokenLine))
                    token = line.mid(int(std::strlen(kTokenLine))).trimmed();
                  if (line == kRequest) Show(IsToken(token) ? token : QByteArray());
                }
              });
    }
  });
}

void SingleInstance::Show(const QByteArray& token) {
  if (show_) show_(token);
}

void ShowWithActivationToken(const QByteArray& token, const std::function<void()>& show) {
  // Only Qt's Wayland window uses the token, and it removes it once used; one it did not use
  // is not handed on to the programs the launcher starts.
  const bool handOver =
      !token.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  if (handOver) qputenv(kTokenVariable, token);
  show();
  if (handOver && qgetenv(kTokenVariable) == token) qunsetenv(kTokenVariable);
}

bool SingleInstance::AskRunning(const QString& path) {
  // The running launcher may still be starting and not yet listening.
  QDeadlineTimer deadline(10000);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(int(std::min<qint64>(deadline.remainingTime(), 2000)))) {
      if (const QByteArray token = qgetenv(kTokenVariable); IsToken(token))
        socket.write(kTokenLine + token + '\n');
      socket.write(kRequest);
      const bool sent =
          socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1)));
      socket.disconnectFromServer();
      return sent;
    }
    QThread::msleep(50);
  }
  return false;
}

}  // namespace kv
