// Qt's own messages in the launcher's log: a real Qt warning reaches the log file with its
// category and standard error as before, lines from many threads arrive whole, and the
// filter rules the program sets still hold.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QObject>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/qt_messages.h"
#include "platform/log.h"
#include "tests/support/test_env.h"

namespace kv {
namespace {

Q_LOGGING_CATEGORY(lcThreads, "kv.test.threads")
Q_LOGGING_CATEGORY(lcQuiet, "kv.test.quiet")

class QtMessages : public ::testing::Test {
 protected:
  void SetUp() override { InstallQtMessageLog(); }
  void TearDown() override { qInstallMessageHandler(nullptr); }
  std::string Log() const { return test::ReadFile(log::FilePath().str()); }

  test::TempHome home;
};

TEST_F(QtMessages, AQtWarningReachesTheLogWithItsCategoryAndStandardError) {
  testing::internal::CaptureStderr();
  QObject object;
  QObject::connect(&object, SIGNAL(nosuch()), &object, SLOT(deleteLater()));
  object.startTimer(-1);
  const std::string err = testing::internal::GetCapturedStderr();

  const std::string text = Log();
  EXPECT_NE(text.find(" warning [qt.core.qobject.connect] QObject::connect: No such signal "
                      "QObject::nosuch()"),
            std::string::npos)
      << text;
  // Qt's messages without a category of their own.
  EXPECT_NE(text.find(" warning [qt] QObject::startTimer: Timers cannot have negative intervals\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(err, text);
}

TEST_F(QtMessages, LinesFromManyThreadsArriveWholeAndTheFilterRulesHold) {
  QLoggingCategory::setFilterRules("kv.test.quiet.warning=false");
  constexpr int kThreads = 4, kLines = 50;
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int n = 0; n < kLines; ++n) {
        qCWarning(lcThreads, "thread %d line %d", t, n);
        qCWarning(lcQuiet, "filtered out");
      }
    });
  for (std::thread& thread : threads) thread.join();
  testing::internal::GetCapturedStderr();
  QLoggingCategory::setFilterRules(QString());

  const std::string text = Log();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kThreads * kLines) << text;
  for (int t = 0; t < kThreads; ++t)
    for (int n = 0; n < kLines; ++n)
      EXPECT_NE(text.find(" warning [kv.test.threads] thread " + std::to_string(t) + " line " +
                          std::to_string(n) + "\n"),
                std::string::npos)
          << t << " " << n;
  EXPECT_EQ(text.find("filtered out"), std::string::npos);
}

}  // namespace
}  // namespace kv
