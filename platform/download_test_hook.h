#pragma once
// Test-only control of the download primitive.

namespace kv {

// Sets how long a transfer may go without receiving a byte before it fails; 0 restores
// the normal limit (30 s). Tests use a short limit to see a stalled server fail quickly.
void SetDownloadStallTimeoutForTests(int seconds);

}  // namespace kv
