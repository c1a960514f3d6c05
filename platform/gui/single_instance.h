#pragma once
// One launcher per user session: a second start asks the running launcher to show its main
// window and ends. Two launchers would overwrite each other's server list on close.
#include <QByteArray>
#include <QObject>
#include <functional>

class QLocalServer;

namespace kv {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  SingleInstance();
  ~SingleInstance() override;

  // True when this process is now the user's launcher. False when another launcher runs;
  // it has then been asked to show its window, and this process should end.
  bool Claim();
  // What this launcher does when a later start asks for it, given the later start's
  // activation token (XDG_ACTIVATION_TOKEN; empty when it brought none). The request itself
  // writes nothing into the environment: a worker thread may be reading it meanwhile.
  void OnShowRequest(std::function<void(const QByteArray& token)> show) { show_ = std::move(show); }

  // The folder of the socket and its lock: $XDG_RUNTIME_DIR where the lock can be made,
  // else a private folder of ours (mode 0700) in the temp folder. Empty when neither can be
  // used safely.
  static std::string Folder();

 private:
  void Listen(const QString& path);
  void Show(const QByteArray& token);
  static bool AskRunning(const QString& path);

  int lock_ = -1;
  QLocalServer* server_ = nullptr;
  std::function<void(const QByteArray&)> show_;
};

// Runs `show` so that the window it brings forward may take the activation `token` (on
// Wayland, where Qt takes it from the environment while `show` runs). Run only where no worker
// thread runs, as guarded handlers are (Application::Guard drops them while one does).
void ShowWithActivationToken(const QByteArray& token, const std::function<void()>& show);

}  // namespace kv
