// URLDownloadToFile on libcurl: a blocking transfer into a temporary file beside the target,
// renamed over the target only when the whole resource has arrived.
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

// The temporary file: removed unless it was renamed over the target.
class PartFile {
 public:
  explicit PartFile(const std::string& target) : path_(target + ".part-XXXXXX") {
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) path_.clear();
  }
  ~PartFile() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  bool Ok() const { return fd_ >= 0; }
  bool Failed() const { return failed_; }

  bool Write(const char* data, size_t size) {
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed_ = true;
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  // Closes the file and puts it in the target's place.
  bool Commit(const std::string& target) {
    fchmod(fd_, 0644);
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return false;
    if (rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool failed_ = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* part = static_cast<PartFile*>(user);
  size_t bytes = size * count;
  return part->Write(data, bytes) ? bytes : 0;
}

struct EasyHandle {
  CURL* handle = curl_easy_init();
  ~EasyHandle() {
    if (handle) curl_easy_cleanup(handle);
  }
};

// An existing read-only file is refused, as every file the launcher replaces.
bool TargetWritable(const std::string& target) {
  struct stat st{};
  if (stat(target.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0;
}

}  // namespace

void SetDownloadStallTimeoutForTests(int seconds) { stallOverride = seconds > 0 ? seconds : 0; }

bool URLDownloadToFile(const std::string& url, const AnsiString& file) {
  GlobalInit();
  const std::string target = HostPath(file);
  if (!TargetWritable(target)) return false;

  PartFile part(target);
  if (!part.Ok()) return false;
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
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &part);

  if (curl_easy_perform(h) != CURLE_OK || part.Failed()) return false;
  return part.Commit(target);
}

}  // namespace kv
