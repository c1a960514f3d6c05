#pragma once
#include <string>

#include "platform/text.h"

namespace kv {

// Fetches `url` into `file` and blocks until the transfer ends. True only when the file
// now holds the fetched resource: it is written beside the target and renamed over it on
// success; HTTP errors, time-outs and local failures give false. Honours http_proxy and
// no_proxy; follows redirects.
bool URLDownloadToFile(const std::string& url, const AnsiString& file);

}  // namespace kv
