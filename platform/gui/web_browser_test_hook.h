#pragma once
// Test-only control of TWebBrowser; the launcher itself never calls it.

namespace kv {

// How long a hidden page waits before it is discarded, for the pages whose window is hidden
// from now on; 0 restores the normal delay.
void SetPageDiscardDelayForTests(int milliseconds);

}  // namespace kv
