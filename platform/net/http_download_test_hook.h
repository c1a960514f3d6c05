#pragma once
// Test-only control of DownloadFile; the launcher itself never calls it.

namespace kv {

// Shortens the time bounds of the following transfers so that tests of slow servers run
// fast: the window of the minimum speed and, for transfers that have them, the fixed total
// times (the whole transfer's, and that of a body which announces no length). 0 keeps the
// normal value; (0, 0) restores both.
void SetDownloadTimesForTests(long slowSeconds, long totalSeconds);

}  // namespace kv
