#pragma once
#include <cstdint>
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
};

// Fetches `url` into `file` and blocks until the transfer ends. True only when the file
// now holds the fetched resource: it is written through the atomic writer and put in
// place on success; HTTP errors, a broken bound and local failures give false, and every
// failure is logged with its cause. Honours http_proxy and no_proxy; follows redirects.
bool URLDownloadToFile(const std::string& url, const WinPath& file,
                       const TransferBounds& bounds = {});

}  // namespace kv
