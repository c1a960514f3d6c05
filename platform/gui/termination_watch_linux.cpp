#include "platform/gui/termination_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace kv {
namespace {

constexpr std::array kSignals{SIGTERM, SIGHUP, SIGINT};

// The handler's way into the message loop: one byte per signal through a pipe, opened once
// and never closed (a handler may write at any time).
int pipeFds[2] = {-1, -1};
struct sigaction former[kSignals.size()];
bool caughtHere[kSignals.size()] = {};
// The watches that live, oldest first (GUI thread only). The signals are caught from the first
// one's start to the last one's end; only the newest reads the pipe.
std::vector<TerminationWatch*> watches;

void OnSignal(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t n = write(pipeFds[1], &byte, 1);
  errno = saved;
}

bool OpenPipe() {
  if (pipeFds[0] >= 0) return true;
  return pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0;
}

void CatchSignals() {
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    caughtHere[i] = false;
    // A signal the launcher was started to ignore (nohup) stays ignored.
    if (sigaction(kSignals[i], nullptr, &former[i]) != 0 || former[i].sa_handler != SIG_DFL)
      continue;
    caughtHere[i] = sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

void RestoreSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    if (caughtHere[i]) sigaction(kSignals[i], &former[i], nullptr);
  unsigned char byte = 0;
  while (read(pipeFds[0], &byte, 1) == 1) {
  }
}

}  // namespace

TerminationWatch::TerminationWatch() {
  if (!OpenPipe()) return;  // the signals then end the program at once, as always
  // One reader of the pipe at a time: the newest watch.
  if (!watches.empty()) watches.back()->notifier_->setEnabled(false);
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    unsigned char byte = 0;
    while (read(pipeFds[0], &byte, 1) == 1)
      if (caught_ == 0) caught_ = byte;
    if (caught_ != 0) emit Ended();
  });
  if (watches.empty()) CatchSignals();
  watches.push_back(this);
}

TerminationWatch::~TerminationWatch() {
  const auto self = std::find(watches.begin(), watches.end(), this);
  if (self == watches.end()) return;  // it never watched
  const bool newest = self + 1 == watches.end();
  watches.erase(self);
  delete notifier_;
  notifier_ = nullptr;
  if (watches.empty()) {
    RestoreSignals();
    return;
  }
  // The watch before it hears the signals again, and the one caught meanwhile too.
  if (newest) watches.back()->notifier_->setEnabled(true);
  if (caught_ != 0) OnSignal(caught_);
}

void TerminationWatch::EndBy(int number) {
  signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  _exit(128 + number);  // not reached: the signal's usual handling ends the program
}

}  // namespace kv
