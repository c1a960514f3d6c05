// Termination watches that nest: while any lives a termination signal is caught and reported
// by the newest, and once the last has ended the signal ends the program again. Each case
// runs in a process of its own, which the signal may end.
#include <gtest/gtest.h>
#include <signal.h>

#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/gui/termination_watch.h"

namespace kv::test {
namespace {

// Two watches started one after the other and ended in the order given, then `number`.
[[noreturn]] void SignalAfterTwoWatches(int number, bool newestEndsFirst) {
  signal(number, SIG_DFL);
  auto older = std::make_unique<TerminationWatch>();
  auto newer = std::make_unique<TerminationWatch>();
  if (newestEndsFirst) newer.reset();
  older.reset();
  newer.reset();
  raise(number);
  std::fprintf(stderr, "signal %d ignored\n", number);
  std::_Exit(0);
}

class TerminationWatches : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(TerminationWatches, OnceTheLastHasEndedTheSignalEndsTheProgram) {
  for (const int number : {SIGTERM, SIGHUP, SIGINT})
    for (const bool newestEndsFirst : {true, false})
      EXPECT_EXIT(SignalAfterTwoWatches(number, newestEndsFirst), ::testing::KilledBySignal(number),
                  "")
          << "signal " << number << (newestEndsFirst ? ", nested" : ", overlapping");
}

// A signal while two live: the newer reports it, and hands it to the older when it ends.
// Returns 0 when it went so.
int SignalWhileTwoWatch() {
  signal(SIGTERM, SIG_DFL);
  TerminationWatch older;
  int olderEnded = 0;
  QObject::connect(&older, &TerminationWatch::Ended, [&] { ++olderEnded; });
  bool newerReported = false;
  {
    TerminationWatch newer;
    QObject::connect(&newer, &TerminationWatch::Ended, [&] { newerReported = true; });
    raise(SIGTERM);
    newerReported =
        QTest::qWaitFor([&] { return newerReported; }, 10000) && newer.Caught() == SIGTERM;
  }
  const bool olderReported = QTest::qWaitFor([&] { return olderEnded > 0; }, 10000);
  std::fprintf(stderr, "newer reported: %d, older reported: %d (caught %d)\n", newerReported,
               olderReported, older.Caught());
  return newerReported && olderReported && olderEnded == 1 && older.Caught() == SIGTERM ? 0 : 1;
}

TEST_F(TerminationWatches, TheNewestReportsASignalAndHandsItOn) {
  EXPECT_EXIT(std::_Exit(SignalWhileTwoWatch()), ::testing::ExitedWithCode(0), "newer reported");
}

}  // namespace
}  // namespace kv::test
