// DownloadFile on libcurl: a bounded transfer through the atomic writer, put in the target's
// place only when the whole resource has arrived. It runs on libcurl's multi interface so
// that a cancel from another thread wakes it at once.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/log.h"
#include "platform/net/http_download.h"
#include "platform/net/http_download_test_hook.h"
#include "platform/paths.h"

namespace kv {

// What a transfer reports to its control, and how it is woken.
class TransferControlAccess {
 public:
  static void Report(TransferControl* c, std::uint64_t received) {
    if (c) c->received_.store(received, std::memory_order_relaxed);
  }
  static void Announce(TransferControl* c, std::uint64_t length) {
    if (c) c->announced_.store(length, std::memory_order_relaxed);
  }
  static void SetWaker(TransferControl* c, std::function<void()> wake) {
    if (!c) return;
    std::lock_guard lock(c->mutex_);
    c->wake_ = std::move(wake);
  }
};

void TransferControl::Cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  if (wake_) wake_();
}

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long> slowSecondsForTests{0};
std::atomic<long> totalSecondsForTests{0};

// The hosts that did not answer in the rounds now held.
struct Unanswered {
  std::mutex mutex;
  int rounds = 0;
  std::vector<std::string> hosts;
};

Unanswered& UnansweredHosts() {
  static Unanswered unanswered;
  return unanswered;
}

// The host name of `url`; empty when it has none.
std::string HostOf(const std::string& url) {
  std::string host;
  if (CURLU* u = curl_url()) {
    char* part = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK)
      host = part;
    curl_free(part);
    curl_url_cleanup(u);
  }
  return host;
}

bool KnownUnanswered(const std::string& host) {
  Unanswered& u = UnansweredHosts();
  std::lock_guard lock(u.mutex);
  return u.rounds > 0 && std::find(u.hosts.begin(), u.hosts.end(), host) != u.hosts.end();
}

void NoteUnanswered(const std::string& host) {
  Unanswered& u = UnansweredHosts();
  std::lock_guard lock(u.mutex);
  if (u.rounds > 0 && !host.empty()) u.hosts.push_back(host);
}

// A failure on the way to the host, before it answered anything.
bool Unreached(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT: return true;
    default: return false;
  }
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The body goes to the atomic writer; a failed write or a body over the size bound ends
// the transfer. The first piece tells what the answer announced, and so its bounds.
struct Body {
  CURL* handle;
  AtomicFileWriter* file;
  const TransferBounds* bounds;
  TransferControl* control;
  Clock::time_point start;
  std::uint64_t maxBytes;
  std::uint64_t received = 0;
  bool headersDone = false;
  std::optional<Clock::time_point> deadline;  // of the whole transfer, beyond libcurl's own
  std::string failure;                        // why the body was refused
  bool unanswered = false;                    // the host was not reached or did not answer

  void Announced() {
    headersDone = true;
    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) {
      TransferControlAccess::Announce(control, static_cast<std::uint64_t>(length));
      if (bounds->averageBytesPerSecond > 0)
        deadline = start + std::chrono::seconds(bounds->startSeconds +
                                                length / bounds->averageBytesPerSecond);
      return;
    }
    if (bounds->unannouncedSeconds > 0)
      deadline = start + std::chrono::seconds(bounds->unannouncedSeconds);
    if (bounds->unannouncedMaxBytes > 0 &&
        (maxBytes == 0 || bounds->unannouncedMaxBytes < maxBytes))
      maxBytes = bounds->unannouncedMaxBytes;
  }
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  if (!body->headersDone) body->Announced();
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
  TransferControlAccess::Report(body->control, body->received);
  return bytes;
}

struct EasyHandle {
  CURL* handle = curl_easy_init();
  ~EasyHandle() {
    if (handle) curl_easy_cleanup(handle);
  }
};

// The multi handle that runs one easy handle; the control wakes it while it lives.
struct MultiHandle {
  CURLM* multi = curl_multi_init();
  CURL* easy = nullptr;
  TransferControl* control = nullptr;
  ~MultiHandle() {
    TransferControlAccess::SetWaker(control, nullptr);
    if (easy) curl_multi_remove_handle(multi, easy);
    if (multi) curl_multi_cleanup(multi);
  }
};

TransferBounds Effective(TransferBounds bounds) {
  if (const long slow = slowSecondsForTests.load(); slow > 0) bounds.slowSeconds = slow;
  if (const long total = totalSecondsForTests.load(); total > 0) {
    if (bounds.totalSeconds > 0) bounds.totalSeconds = total;
    if (bounds.unannouncedSeconds > 0) bounds.unannouncedSeconds = total;
    if (bounds.answerSeconds > total) bounds.answerSeconds = total;
  }
  return bounds;
}

enum class Result { Done, Failed, Cancelled };

std::string Describe(CURLcode code, const char* error) {
  return error[0] ? error : curl_easy_strerror(code);
}

// Whether the host (or the proxy) has sent a status line.
bool Answered(CURL* easy) {
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  long proxyStatus = 0;
  curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
  return status != 0 || proxyStatus != 0;
}

// Whether the connection was made more than `seconds` ago and nothing has been answered.
bool NoAnswerSince(CURL* easy, Clock::time_point start, long seconds) {
  curl_off_t connected = 0;  // microseconds from the start, 0 while not connected
  curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
  const auto since = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  return connected > 0 && since.count() - connected >= curl_off_t{seconds} * 1000000 &&
         !Answered(easy);
}

// Runs the transfer until it ends, breaks a bound or is cancelled; `failure` says why it
// did not arrive.
Result Perform(CURL* easy, Body& body, TransferControl* control, const char* error,
               std::string& failure) {
  MultiHandle run;
  if (!run.multi || curl_multi_add_handle(run.multi, easy) != CURLM_OK) {
    failure = "libcurl could not start a transfer";
    return Result::Failed;
  }
  run.easy = easy;
  run.control = control;
  CURLM* multi = run.multi;
  TransferControlAccess::SetWaker(control, [multi] { curl_multi_wakeup(multi); });

  // The loop of curl_easy_perform, with a cancel and deadlines of its own.
  const long answerSeconds = body.bounds->answerSeconds;
  for (;;) {
    // Woken by the network, a cancel, or once a second for the deadline.
    if (const CURLMcode m = curl_multi_poll(multi, nullptr, 0, 1000, nullptr); m != CURLM_OK) {
      failure = curl_multi_strerror(m);
      return Result::Failed;
    }
    if (control && control->Cancelled()) return Result::Cancelled;
    int running = 0;
    if (const CURLMcode m = curl_multi_perform(multi, &running); m != CURLM_OK) {
      failure = curl_multi_strerror(m);
      return Result::Failed;
    }
    if (running == 0) break;
    if (answerSeconds > 0 && NoAnswerSince(easy, body.start, answerSeconds)) {
      failure = "no answer within " + std::to_string(answerSeconds) + " s";
      body.unanswered = true;
      return Result::Failed;
    }
    if (body.deadline && Clock::now() >= *body.deadline) {
      const auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(*body.deadline - body.start).count();
      failure = "the file did not arrive within " + std::to_string(seconds) + " s";
      return Result::Failed;
    }
  }
  int left = 0;
  while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg != CURLMSG_DONE || message->easy_handle != easy) continue;
    if (message->data.result == CURLE_OK) return Result::Done;
    failure = body.failure.empty() ? Describe(message->data.result, error) : body.failure;
    body.unanswered = Unreached(message->data.result) && !Answered(easy);
    return Result::Failed;
  }
  failure = "the transfer ended without a result";
  return Result::Failed;
}

// The transfer into a fresh partial file, which the writer removes unless it takes the
// target's place.
Result Transfer(const std::string& url, const WinPath& file, const TransferBounds& bounds,
                TransferControl* control, std::string& failure, long& status) {
  // An existing read-only file is refused, as every file the launcher replaces.
  AtomicFileWriter part(ToHostPath(file));
  EasyHandle easy;
  if (!easy.handle) {
    failure = "libcurl could not start a transfer";
    return Result::Failed;
  }
  CURL* h = easy.handle;
  Body body{h, &part, &bounds, control, Clock::now(), bounds.maxBytes, 0, false, {}, {}};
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
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  // A name still being resolved is left to its thread, not waited for when the transfer ends.
  curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, bounds.minBytesPerSecond);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, bounds.slowSeconds);
  if (bounds.totalSeconds > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT, bounds.totalSeconds);
  // A body that announces more than the bound is refused before it comes.
  if (bounds.maxBytes > 0)
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bounds.maxBytes));
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);

  const Result result = Perform(h, body, control, error, failure);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (result == Result::Failed && body.unanswered) NoteUnanswered(HostOf(url));
  if (result == Result::Done) part.Commit();
  return result;
}

}  // namespace

void SetDownloadTimesForTests(long slowSeconds, long totalSeconds) {
  slowSecondsForTests = slowSeconds > 0 ? slowSeconds : 0;
  totalSecondsForTests = totalSeconds > 0 ? totalSeconds : 0;
}

UnansweredHostsRound::UnansweredHostsRound() {
  Unanswered& u = UnansweredHosts();
  std::lock_guard lock(u.mutex);
  ++u.rounds;
}

UnansweredHostsRound::~UnansweredHostsRound() {
  Unanswered& u = UnansweredHosts();
  std::lock_guard lock(u.mutex);
  if (--u.rounds == 0) u.hosts.clear();
}

bool DownloadFile(const std::string& url, const WinPath& file, const TransferBounds& bounds,
                  TransferControl* control) {
  GlobalInit();
  std::string failure;
  long status = 0;
  Result result = Result::Failed;
  try {
    if (KnownUnanswered(HostOf(url))) {
      failure = "the host did not answer a moment ago; not asked again";
    } else {
      result = Transfer(url, file, Effective(bounds), control, failure, status);
      if (result == Result::Done) return true;
    }
  } catch (const std::exception& e) {
    failure = e.what();  // e.g. the local file could not be written
  }
  const Utf8String what = Utf8String(url + " into ") + ToUtf8(file.text());
  if (result == Result::Cancelled) {
    log::Info("download", "cancelled: " + what);
    return false;
  }
  Utf8String line = "failed: " + what + Utf8String(": " + failure);
  line += status != 0 ? Utf8String(" (HTTP status " + std::to_string(status) + ")")
                      : " (no HTTP status)";
  log::Error("download", line);
  return false;
}

}  // namespace kv
