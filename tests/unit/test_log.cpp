// The diagnostics log: where it is, how it is rotated, and that it never stops the launcher.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/log.h"
#include "tests/support/env_var.h"
#include "tests/support/test_env.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

class Log : public ::testing::Test {
 protected:
  fs::path State() const { return home.Root() / "state"; }
  fs::path File() const { return State() / "kelvarra-client" / "kelvarra-client.log"; }

  test::TempHome home;
};

TEST_F(Log, LinesGoToStandardErrorAndThePrivateFile) {
  testing::internal::CaptureStderr();
  log::Error("download", "http://kelvarra.cz/x: HTTP 404\nsecond line");
  log::Info("start", "wine: started");
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(fs::path(log::FilePath()), File());
  const std::string text = ReadFile(File());
  EXPECT_EQ(text, err);
  // One line per call, with the level and the area; the message's own breaks flattened.
  EXPECT_NE(text.find(" error [download] http://kelvarra.cz/x: HTTP 404 second line\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" info [start] wine: started\n"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  // The log names the user's files: only the user reads it.
  EXPECT_EQ(fs::status(File()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(File().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(Log, WithoutAnAbsoluteStateHomeItIsUnderTheHome) {
  const test::EnvVar stateHome("XDG_STATE_HOME", std::nullopt);
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/state"}) {
    stateHome.Set(value ? std::optional<std::string>(value) : std::nullopt);
    EXPECT_EQ(fs::path(log::FilePath()),
              home.Root() / ".local" / "state" / "kelvarra-client" / "kelvarra-client.log")
        << (value ? value : "unset");
  }
}

TEST_F(Log, AFileOfOneMebibyteIsKeptAsTheOlderLog) {
  const std::string full(1 << 20, 'x');
  WriteFile(File(), full);
  WriteFile(File().string() + ".1", "the oldest\n");
  testing::internal::CaptureStderr();
  log::Warning("store", "after the rotation");
  log::Warning("store", "again");
  testing::internal::GetCapturedStderr();

  EXPECT_EQ(ReadFile(File().string() + ".1"), full);  // one older file, the oldest gone
  const std::string text = ReadFile(File());
  EXPECT_NE(text.find("after the rotation"), std::string::npos);
  EXPECT_NE(text.find("again"), std::string::npos);

  // Just below the size nothing is rotated.
  WriteFile(File(), std::string((1 << 20) - 1, 'y'));
  testing::internal::CaptureStderr();
  log::Info("store", "kept");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadFile(File().string() + ".1"), full);
  const std::string kept = ReadFile(File());
  EXPECT_EQ(kept.substr(0, (1 << 20) - 1), std::string((1 << 20) - 1, 'y'));
  EXPECT_NE(kept.find("kept", (1 << 20) - 1), std::string::npos);
}

TEST_F(Log, AnUnusableFolderLosesTheFileButNeverStopsTheCaller) {
  // A file where the folder should be: no log file can exist (also for root).
  WriteFile(State(), "not a folder");
  testing::internal::CaptureStderr();
  errno = EAGAIN;
  EXPECT_NO_THROW(log::Error("download", "still said on standard error"));
  EXPECT_EQ(errno, EAGAIN);  // callers report errno after logging
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("still said on standard error"), std::string::npos);

  // Started programs' output then goes nowhere, but the descriptor is a usable one.
  const int fd = log::OpenForChildOutput();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "x", 1), 1);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  close(fd);
}

TEST_F(Log, StartedProgramsWriteIntoTheSameFile) {
  const int fd = log::OpenForChildOutput();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "wine: output\n", 13), 13);
  close(fd);
  testing::internal::CaptureStderr();
  log::Info("start", "after");
  testing::internal::GetCapturedStderr();
  const std::string text = ReadFile(File());
  EXPECT_EQ(text.rfind("wine: output\n", 0), 0u) << text;
  EXPECT_NE(text.find("after"), std::string::npos);
}

}  // namespace
}  // namespace kv
