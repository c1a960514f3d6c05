// URLDownloadToFile on libcurl: a bounded, blocking transfer through the atomic writer, put
// in the target's place only when the whole resource has arrived.
#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/atomic_file.h"
#include "platform/download.h"
#include "platform/download_test_hook.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace kv {
namespace {

constexpr long kConnectTimeoutSeconds = 15;
std::atomic<long> slowSecondsForTests{0};
std::atomic<long> totalSecondsForTests{0};

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The body goes to the atomic writer; a failed write or a body over the size bound ends
// the transfer.
struct Body {
  AtomicFileWriter* file;
  std::uint64_t maxBytes;
  std::uint64_t received = 0;
  std::string failure;  // why the body was refused
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const size_t bytes = size * count;
  body->received += bytes;
  // A body without a length, or longer than it said, is cut off here.
  if (body->maxBytes != 0 && body->received > body->maxBytes) {
    body->failure = "the file is larger than " + std::to_string(body->maxBytes) + " bytes";
    return 0;
  }
  try {
    body->file->Write(data, bytes);
  } catch (const std::system_error& e) {
    body->failure = e.what();
    return 0;
  }
  return bytes;
}

struct EasyHandle {
  CURL* handle = curl_easy_init();
  ~EasyHandle() {
    if (handle) curl_easy_cleanup(handle);
  }
};

TransferBounds Effective(TransferBounds bounds) {
  if (const long slow = slowSecondsForTests.load(); slow > 0) bounds.slowSeconds = slow;
  if (const long total = totalSecondsForTests.load(); total > 0 && bounds.totalSeconds > 0)
    bounds.totalSeconds = total;
  return bounds;
}

// True when the resource arrived; otherwise `failure` says why.
bool Transfer(const std::string& url, const WinPath& file, const TransferBounds& bounds,
              std::string& failure, long& status) {
  // An existing read-only file is refused, as every file the launcher replaces.
  AtomicFileWriter part(ToHostPath(file));
  Body body{&part, bounds.maxBytes, 0, {}};
  EasyHandle easy;
  if (!easy.handle) {
    failure = "libcurl could not start a transfer";
    return false;
  }
  CURL* h = easy.handle;
  char error[CURL_ERROR_SIZE] = "";

  // No CURLOPT_PROXY and no CURLOPT_NOPROXY: libcurl then takes http_proxy and no_proxy
  // from the environment, which is how the launcher's host is redirected.
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, bounds.minBytesPerSecond);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, bounds.slowSeconds);
  if (bounds.totalSeconds > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT, bounds.totalSeconds);
  // A body that announces more than the bound is refused before it comes.
  if (bounds.maxBytes > 0)
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bounds.maxBytes));
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);

  const CURLcode result = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (result != CURLE_OK) {
    if (!body.failure.empty())
      failure = body.failure;
    else
      failure = error[0] ? error : curl_easy_strerror(result);
    return false;
  }
  part.Commit();
  return true;
}

}  // namespace

void SetDownloadTimesForTests(long slowSeconds, long totalSeconds) {
  slowSecondsForTests = slowSeconds > 0 ? slowSeconds : 0;
  totalSecondsForTests = totalSeconds > 0 ? totalSeconds : 0;
}

bool URLDownloadToFile(const std::string& url, const WinPath& file, const TransferBounds& bounds) {
  GlobalInit();
  std::string failure;
  long status = 0;
  try {
    if (Transfer(url, file, Effective(bounds), failure, status)) return true;
  } catch (const std::exception& e) {
    failure = e.what();  // e.g. the local file could not be written
  }
  Utf8String line = Utf8String("failed: " + url + " into ") + ToUtf8(file.text());
  line += Utf8String(": " + failure);
  line += status != 0 ? Utf8String(" (HTTP status " + std::to_string(status) + ")")
                      : " (no HTTP status)";
  log::Error("download", line);
  return false;
}

}  // namespace kv
