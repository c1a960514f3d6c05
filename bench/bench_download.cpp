// DownloadFile against `curl -o` for one 200 MB file from the loopback web server, and the
// process's peak resident memory around it. A measurement, not a test:
//   build/bench/bench_download [megabytes]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/http_download.h"

// Children get the environment as it is when they are spawned: curl sees the http_proxy set below,
// the server started earlier does not.
extern char** environ;
namespace fs = std::filesystem;

namespace {

fs::path SourceDir() {
  const char* env = std::getenv("KV_SOURCE_DIR");
  // Without the variable, two parents up from bench/bench_download.cpp is the folder that holds
  // server/.
  return env ? fs::path(env) : fs::path(__FILE__).parent_path().parent_path();
}

// Takes args by value because argv points into the strings' own writable buffers, which must live
// until the spawn returns.
pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + args[0]);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, so a killed curl counts as a failed download.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A high-water mark that never falls, in KiB on Linux; RUSAGE_SELF leaves out the server and curl.
long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

template <class F>
double Seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 200;
  std::string pattern = (fs::temp_directory_path() / "kvbench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  // Taken only now, since mkdtemp writes the real name over the XXXXXX in place.
  const fs::path dir = pattern;
  fs::create_directories(dir / "docroot" / "client");
  {
    // The inner scope closes the stream, so the whole file is written before the server starts.
    std::ofstream out(dir / "docroot" / "client" / "big.bin", std::ios::binary);
    std::vector<char> block(1 << 20);
    // Bytes run through 0 to 250 in a scrambled order and repeat every 251: i = 2 gives 262 % 251
    // = 11.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
    for (long i = 0; i < megabytes; ++i)
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }

  const fs::path portFile = dir / "port";
  const char* python = std::getenv("KV_PYTHON");
  pid_t server = Spawn({python && *python ? python : "python3",
                        (SourceDir() / "server" / "kvserver.py").string(), "--port-file",
                        portFile.string(), "--docroot", (dir / "docroot").string()});
  int port = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (port == 0 && std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(portFile);
    // A missing or still empty port file leaves port at 0, and the loop tries again until the
    // deadline.
    if (!(in >> port)) port = 0;
    if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (port == 0) {
    kill(server, SIGKILL);
    Wait(server);
    std::fprintf(stderr, "the loopback server did not start\n");
    return 1;
  }
  // The URL below names the real host; the proxy setting sends both clients to the loopback server
  // instead, and no_proxy must not exempt that host.
  setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
  unsetenv("no_proxy");
  // DownloadFile gets a relative name, and the size check later looks for launcher.bin in this
  // folder.
  fs::current_path(dir);

  const std::string url = "http://kelvarra.cz/client/big.bin";
  const long rssBefore = PeakRssKiB();
  double best = 1e9, bestCurl = 1e9;
  bool ok = true;
  for (int round = 0; round < 3; ++round) {
    // The call stands before "&& ok", so each round still downloads after a failure and one
    // failure sticks.
    best = std::min(
        best, Seconds([&] { ok = kv::DownloadFile(url, kv::WinPath("launcher.bin")) && ok; }));
    bestCurl = std::min(
        bestCurl, Seconds([&] {
          ok = Wait(Spawn({"curl", "-sS", "-o", (dir / "curl.bin").string(), url})) == 0 && ok;
        }));
  }
  const long rssAfter = PeakRssKiB();
  const bool same = fs::file_size(dir / "launcher.bin") == fs::file_size(dir / "curl.bin");

  kill(server, SIGKILL);
  Wait(server);
  // Steps out of the folder before it is deleted.
  fs::current_path("/");
  fs::remove_all(dir);

  std::printf("file: %ld MB, best of 3\n", megabytes);
  // A megabyte here is one 1 << 20 byte block: 200 of them in 0.5 s print as 400 MB/s.
  std::printf("DownloadFile: %.3f s (%.0f MB/s)\n", best, megabytes / best);
  std::printf("curl -o:      %.3f s (%.0f MB/s)\n", bestCurl, megabytes / bestCurl);
  std::printf("ratio DownloadFile / curl: %.2f\n", best / bestCurl);
  std::printf("peak RSS: %ld KiB before, %ld KiB after the downloads\n", rssBefore, rssAfter);
  if (!ok || !same) {
    std::fprintf(stderr, "a download failed or the files differ\n");
    return 1;
  }
  return 0;
}
