// URLDownloadToFile on libcurl: a blocking transfer through the atomic writer, put in the
// target's place only when the whole resource has arrived.
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/atomic_file.h"
#include "platform/download.h"
#include "platform/download_test_hook.h"
#include "platform/paths.h"

namespace kv {
namespace {

constexpr long kConnectTimeoutSeconds = 15;
constexpr long kStallSeconds = 30;
std::atomic<int> stallOverride{0};

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The body goes to the atomic writer; a failed write ends the transfer.
struct Body {
  AtomicFileWriter* file;
  bool failed = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const size_t bytes = size * count;
  try {
    body->file->Write(data, bytes);
  } catch (const std::system_error&) {
    body->failed = true;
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

}  // namespace

void SetDownloadStallTimeoutForTests(int seconds) { stallOverride = seconds > 0 ? seconds : 0; }

namespace {

bool Transfer(const std::string& url, const AnsiString& file) {
  // An existing read-only file is refused, as every file the launcher replaces.
  AtomicFileWriter part(HostPath(file));
  Body body{&part};
  EasyHandle easy;
  if (!easy.handle) return false;
  CURL* h = easy.handle;

  const int stall = stallOverride.load();
  // No CURLOPT_PROXY and no CURLOPT_NOPROXY: libcurl then takes http_proxy and no_proxy
  // from the environment, which is how the launcher's host is redirected.
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stall > 0 ? static_cast<long>(stall) : kStallSeconds);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);

  if (curl_easy_perform(h) != CURLE_OK || body.failed) return false;
  part.Commit();
  return true;
}

}  // namespace

bool URLDownloadToFile(const std::string& url, const AnsiString& file) {
  GlobalInit();
  try {
    return Transfer(url, file);
  } catch (const std::system_error&) {
    return false;  // the local file could not be written
  }
}

}  // namespace kv
