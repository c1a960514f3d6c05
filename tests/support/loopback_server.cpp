/*
 * Runs the Python web server as a child process for as long as the object lives and steers it over
 * plain HTTP. The constructor makes a temporary folder, forks the server on port 0, polls the port
 * file until a number appears, and only then redirects the proxy variables. That folder is what
 * parent and child share: Put writes into its overlay and the request counters read its log, while
 * Fail and Reset go over a socket to the control paths.
 */
#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace kv::test {

LoopbackServer::LoopbackServer() {
  // mkdtemp replaces the X characters in place, so it needs a writable string, which then holds
  // the real folder name.
  std::string pattern = (fs::temp_directory_path() / "kvserver-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  overlay_ = dir_ / "docroot";
  log_ = dir_ / "requests.log";
  fs::create_directories(overlay_);
  const fs::path portFile = dir_ / "port";

  std::vector<std::string> args = {Python(),      (SourceDir() / "server" / "kvserver.py").string(),
                                   "--port",      "0",
                                   "--port-file", portFile.string(),
                                   "--log",       log_.string(),
                                   "--docroot",   overlay_.string(),
                                   "--docroot",   (SourceDir() / "server" / "docroot").string()};
  // These pointers refer into the strings of args, which must stay unchanged until execvp.
  // Building the array before the fork spares the child any allocation.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string errors = (log_.parent_path() / "server-errors.log").string();

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The server goes with the test, also when the test crashes, and never holds the test
    // runner's output open.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int devnull = open("/dev/null", O_RDWR);
    const int errorLog = open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (devnull >= 0) {
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDOUT_FILENO);
    }
    if (errorLog >= 0) dup2(errorLog, STDERR_FILENO);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and the parent sees the exit in its polling loop.
    _exit(127);
  }

  // The server publishes its port once it listens; give it a bounded time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (port_ == 0) {
    std::ifstream in(portFile);
    // A missing or still empty file fails the extraction, and port_ goes back to 0 so that the
    // loop tries again.
    if (in >> port_ && port_ > 0) break;
    port_ = 0;
    int status = 0;
    // WNOHANG returns 0 while the child runs and its pid once it has ended, so a failed start is
    // reported at once with the child's error output.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("kvserver.py exited before it listened: " + ReadFile(errors));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // No destructor runs for an object whose constructor throws, so the child is killed and
      // reaped here.
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      throw std::runtime_error("kvserver.py did not publish its port in time");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  proxy_.emplace("http_proxy", "http://127.0.0.1:" + std::to_string(port_));
  noProxy_.emplace("no_proxy", std::nullopt);
}

LoopbackServer::~LoopbackServer() {
  noProxy_.reset();
  proxy_.reset();
  // The check matters because kill with -1 would signal every process the user may signal. Waiting
  // afterwards reaps the child, so it no longer writes into the folder removed below.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void LoopbackServer::Put(const std::string& urlPath, const std::string& bytes) const {
  // Joining an absolute path would replace the overlay folder, so the leading slash is dropped:
  // "/a/b.txt" becomes "a/b.txt" below it.
  WriteFile(overlay_ / fs::path(urlPath).relative_path(), bytes);
}

void LoopbackServer::Fail(const std::string& urlPath, const std::string& mode) const {
  // Both values enter the query unencoded, so they must not contain characters such as '&' or a
  // space.
  Control("/__control/fail?path=" + urlPath + "&mode=" + mode);
}

void LoopbackServer::Reset() const { Control("/__control/reset"); }

// A plain request straight to the server's own address, never through a proxy.
void LoopbackServer::Control(const std::string& target) const {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  // Closes the socket on each way out, including the throws below.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("cannot reach kvserver.py");
  // The read loop below runs until the peer closes, hence "Connection: close"; a receive that
  // times out after 10 seconds ends it too.
  const std::string request =
      "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size()))
    throw std::runtime_error("cannot send a control request");
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
    answer.append(buffer, static_cast<size_t>(n));
  // rfind from position 0 tests the prefix only, so an empty answer is refused as well.
  if (answer.rfind("HTTP/1.1 200", 0) != 0)
    throw std::runtime_error("control request refused: " + target);
}

std::vector<std::string> LoopbackServer::LogLines() const {
  std::vector<std::string> lines;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int LoopbackServer::RequestCount(const std::string& urlPath) const {
  // The spaces on both sides make the whole URL match: "/a" does not count a request for "/a.txt".
  const std::string needle = " http://kelvarra.cz" + urlPath + " ";
  int count = 0;
  for (const auto& line : LogLines())
    if (line.find(needle) != std::string::npos) ++count;
  return count;
}

}  // namespace kv::test
