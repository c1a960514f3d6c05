#pragma once
// The end of the user's session as it reaches a program through a signal: SIGTERM from the
// session's manager or systemd, SIGHUP when the terminal goes, SIGINT. Normally such a
// signal ends the launcher at once, storing nothing. While a watch lives it is caught
// instead and reported by Ended() from the message loop, so that work under way can be
// undone first; EndBy() then ends the program as the signal would have. Watches nest: the
// newest reports the signals, and one that ends hands a signal it caught to the watch before
// it; once the last has ended the signals are handled as before again.
#include <QObject>

class QSocketNotifier;

namespace kv {

class TerminationWatch : public QObject {
  Q_OBJECT
 public:
  TerminationWatch();
  ~TerminationWatch() override;  // the last one: the signals are handled as before again
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

  // The signal caught, or 0.
  int Caught() const { return caught_; }
  // Ends the program by `signal` with its usual handling, once the watch is gone.
  [[noreturn]] static void EndBy(int signal);

 signals:
  void Ended();

 private:
  QSocketNotifier* notifier_ = nullptr;
  int caught_ = 0;
};

}  // namespace kv
