// The desktop's close of the main window during work kept alive; it closes the main window
// for good, so it runs in an executable of its own.
#include <QWindow>

#include "core/constants.h"
#include "platform/store/registry.h"
#include "tests/gui/busy_loop_fixture.h"

namespace kv::test {
namespace {

// Whether the close has stored the window's placement.
bool PlacementStored() {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(RootKey::CurrentUser);
  return reg.OpenKey(SettingsKey("Form"), false) && reg.ValueExists("Width");
}

// The desktop's close of the main window: the work is cancelled; the window stays until it
// has ended, then closes as usual, storing its placement, and what follows finds the program
// ending.
TEST_F(BusyLoop, ACloseRequestCancelsTheWorkAndClosesOnceItHasEnded) {
  EndlessWork work;
  bool visibleAfterTheRequest = false;
  const bool closing = Main->RunKeepingWindowAlive([&] { work.Run(); }, [&] { work.Cancel(); },
                                                   [&] {
                                                     if (visibleAfterTheRequest) return;
                                                     Main->windowHandle()->close();
                                                     visibleAfterTheRequest = Main->isVisible();
                                                   });
  EXPECT_TRUE(closing);
  EXPECT_TRUE(work.cancelled);
  EXPECT_TRUE(visibleAfterTheRequest);
  EXPECT_FALSE(Main->isVisible());
  EXPECT_TRUE(Application::Instance().Terminated());
  EXPECT_TRUE(PlacementStored());
  EXPECT_FALSE(Main->Confirm("Again?"));
  EXPECT_TRUE(answerer.calls.empty());
}

}  // namespace
}  // namespace kv::test
