// One launcher per user: a later start of the real program asks the running launcher for its
// window and ends, handing over the activation token its desktop gave it. The running
// launcher hands the token to its handler and writes nothing into its environment, which a
// worker thread may be reading meanwhile.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QProcess>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/single_instance.h"
#include "tests/support/test_env.h"

using namespace kv;
using namespace kv::test;

TEST(SingleInstance, ALaterStartAsksForTheWindowWithItsActivationToken) {
  TempHome home;
  EnvVar runtime("XDG_RUNTIME_DIR", home.Root().string());
  EnvVar ownToken("XDG_ACTIVATION_TOKEN", std::nullopt);
  SingleInstance running;
  ASSERT_TRUE(running.Claim());
  std::vector<QByteArray> tokens;       // as the handler got it, for each show
  std::vector<QByteArray> environment;  // the variable meanwhile
  running.OnShowRequest([&](const QByteArray& token) {
    tokens.push_back(token);
    environment.push_back(qgetenv("XDG_ACTIVATION_TOKEN"));
  });

  const struct {
    std::optional<QString> token;  // the later start's
    QByteArray seen;
  } cases[] = {
      {"kelvarra_test-token:1", "kelvarra_test-token:1"},
      {std::nullopt, ""},
      {"two words", ""},  // not a token: not passed on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token.value_or("(none)").toStdString());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (c.token)
      env.insert("XDG_ACTIVATION_TOKEN", *c.token);
    else
      env.remove("XDG_ACTIVATION_TOKEN");
    QProcess later;
    later.setProcessEnvironment(env);
    later.start(QString::fromStdString((BinaryDir() / "kelvarra-client").string()), {});
    const std::size_t shows = tokens.size() + 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return tokens.size() == shows; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_EQ(tokens.back(), c.seen);
    EXPECT_EQ(environment.back(), QByteArray());
    EXPECT_TRUE(qgetenv("XDG_ACTIVATION_TOKEN").isEmpty());
  }
}

// A runtime folder that takes no files (mounted read-only) must not let a second launcher run
// beside the first: both meet in the private folder instead.
TEST(SingleInstance, AReadOnlyRuntimeFolderFallsBackToThePrivateFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "a read-only mount needs root";
  TempHome home;
  const std::filesystem::path runtime = home.Root() / "run";
  std::filesystem::create_directories(runtime);
  // A mount of this process's own, which the later start inherits and nobody else sees.
  ASSERT_EQ(unshare(CLONE_NEWNS), 0);
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  ASSERT_EQ(mount("tmpfs", runtime.c_str(), "tmpfs", MS_RDONLY, nullptr), 0);
  EnvVar runtimeDir("XDG_RUNTIME_DIR", runtime.string());
  EnvVar tmp("TMPDIR", home.Root().string());
  SingleInstance running;
  ASSERT_TRUE(running.Claim());
  EXPECT_EQ(SingleInstance::Folder(),
            (home.Root() / ("kelvarra-client-" + std::to_string(getuid()))).string());
  int shows = 0;
  running.OnShowRequest([&](const QByteArray&) { ++shows; });

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess later;
  later.setProcessEnvironment(env);
  later.start(QString::fromStdString((BinaryDir() / "kelvarra-client").string()), {});
  EXPECT_TRUE(QTest::qWaitFor([&] { return shows == 1; }, 60000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(later.exitCode(), 0);
  if (later.state() != QProcess::NotRunning) later.kill(), later.waitForFinished();
  umount(runtime.c_str());
}
