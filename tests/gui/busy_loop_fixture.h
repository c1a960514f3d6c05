#pragma once
// The program's windows with the main window shown, for the tests of the loop that keeps it
// alive while work runs on another thread (test_busy_loop.cpp, test_busy_loop_close.cpp).
#include <atomic>
#include <functional>
#include <memory>

#include "platform/gui/tray_icon_test_hook.h"
#include "tests/gui/dialog_windows.h"
#include "tests/gui/program_windows.h"
#include "tests/support/loopback_server.h"
#include "tests/support/store_seed.h"
#include "tests/support/test_env.h"

namespace kv::test {

// Work that runs until it is cancelled, as a download from a server that never answers.
struct EndlessWork {
  std::atomic<bool> cancelled{false};
  void Run() const {
    ASSERT_TRUE(PollUntil([this] { return cancelled.load(); }));
  }
  void Cancel() { cancelled = true; }
};

class BusyLoop : public ::testing::Test {
 protected:
  static inline std::unique_ptr<TempHome> home;
  static inline std::unique_ptr<LoopbackServer> server;
  static inline RecordingAnswerer answerer;

  static void SetUpTestSuite() {
    home = std::make_unique<TempHome>();
    server = std::make_unique<LoopbackServer>();
    PutFlag("CheckBox2", true);  // saved, no update check at activation
    SetDialogAnswerer(&answerer);
    CreateWindows();
    Main->Show();
  }

  static void TearDownTestSuite() {
    HideWindows();
    SetDialogAnswerer(nullptr);
    SetTrayAvailableForTests(std::nullopt);
    server.reset();
    home.reset();
  }

  void SetUp() override {
    Activate(Main);
    Settle();
  }

  // Runs `during` once inside the loop that keeps the main window alive, while work waits
  // to be released; returns what the window port returned.
  static bool WhileBusy(const std::function<void()>& during, bool* cancelled = nullptr) {
    std::atomic<bool> released{false};
    bool done = false;
    const bool closing = Main->RunKeepingWindowAlive(
        [&] { ASSERT_TRUE(PollUntil([&] { return released.load(); })); },
        [&] {
          if (cancelled) *cancelled = true;
          released = true;
        },
        [&] {
          if (done) return;
          done = true;
          during();
          released = true;
        });
    return closing;
  }
};

}  // namespace kv::test
