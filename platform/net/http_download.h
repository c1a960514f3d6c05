#pragma once
// The download of one URL into one local file, and the launcher's temporary folder beside it
// (platform/files/temp_folder.h): the logic calls these directly.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/path_types.h"

namespace kv {

// Bounds of one transfer from an untrusted network: a server that trickles, stalls or
// sends without end is cut off.
struct TransferBounds {
  long minBytesPerSecond = 1024;  // slower than this over `slowSeconds` ends the transfer
  long slowSeconds = 30;
  long totalSeconds = 0;       // the whole transfer; 0: no bound
  std::uint64_t maxBytes = 0;  // the body; 0: no bound
  // A body that announces its length must have arrived within `startSeconds` plus its length
  // at `averageBytesPerSecond`; 0: no such bound.
  long averageBytesPerSecond = 0;
  long startSeconds = 0;
  // A body that does not announce its length: the whole transfer and the body; 0: only the
  // bounds above.
  long unannouncedSeconds = 0;
  std::uint64_t unannouncedMaxBytes = 0;
  // No answer (a status line) within this after the connection: a failure; 0: no such bound.
  long answerSeconds = 0;
};

// How long a transfer may take to reach the host (its name resolved, its connection made),
// for every transfer. README.md explains the value.
inline constexpr long kConnectSeconds = 10;

// The web site is plain HTTP, so whatever answers is untrusted. An installer may be large,
// so it is bounded by its announced size: an average far below any connection a player
// downloads over, plus a minute to get going; one that does not announce a size gets the
// time and size of a generous installer. A version file or a signature is a few bytes: a
// total time and a size bound, and a larger one is a failed download. README.md explains
// the values.
inline constexpr TransferBounds kInstallerBounds{.maxBytes = std::uint64_t{2} << 30,
                                                 .averageBytesPerSecond = 16 * 1024,
                                                 .startSeconds = 60,
                                                 .unannouncedSeconds = 30 * 60,
                                                 .unannouncedMaxBytes = 256 << 20};
inline constexpr TransferBounds kSmallFileBounds{
    .totalSeconds = 30, .maxBytes = 1 << 20, .answerSeconds = 10};

// Lets another thread follow a transfer and end it. Shared by one transfer at a time.
class TransferControl {
 public:
  // Ends the transfer at once, as a failure that leaves no partial file; also before it has
  // begun. Any thread.
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }
  // Bytes of the body received so far.
  std::uint64_t Received() const { return received_.load(std::memory_order_relaxed); }
  // The length the body announced; 0 while the answer has not come or when it has none.
  std::uint64_t Announced() const { return announced_.load(std::memory_order_relaxed); }

 private:
  friend class TransferControlAccess;
  std::atomic<bool> cancelled_{false};
  std::atomic<std::uint64_t> received_{0};
  std::atomic<std::uint64_t> announced_{0};
  std::mutex mutex_;
  std::function<void()> wake_;  // wakes the running transfer
};

// One round of transfers that a player waits for as one (the checks of one activation): while
// a round is held, a host that was not reached or did not answer is not waited for again;
// later transfers to it fail at once, as the first did. Rounds nest; any thread.
class UnansweredHostsRound {
 public:
  UnansweredHostsRound();
  ~UnansweredHostsRound();
  UnansweredHostsRound(const UnansweredHostsRound&) = delete;
  UnansweredHostsRound& operator=(const UnansweredHostsRound&) = delete;
};

// Fetches `url` into `file` and returns when the transfer has ended. True only when the file
// now holds the fetched resource: it is written through the atomic writer and put in place
// on success; HTTP errors, a broken bound, a cancel and local failures give false and leave
// no partial file, and each is logged with its cause. Honours http_proxy and no_proxy;
// follows redirects.
bool DownloadFile(const std::string& url, const WinPath& file,
                  const TransferBounds& bounds = kInstallerBounds,
                  TransferControl* control = nullptr);

}  // namespace kv
