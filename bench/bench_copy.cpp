// The block copy of the realmlist repair against the system's cp, on a 100 MB file.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "core/window_port.h"
#include "game/realmlist_check.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

// 104,857,600 bytes, a whole multiple of the 1 MiB block in MakeSource, whose loop therefore ends
// after exactly 100 blocks.
constexpr std::size_t FileSize = 100u << 20;

// A bar that clamps like the real one; nothing else.
class BarOnly : public kv::MainWindowPort {
 public:
  void SetStatus(const kv::AnsiString&) override {}
  kv::AnsiString Status() const override { return {}; }
  void SetProgressMin(int v) override { min_ = v; }
  void SetProgressMax(int v) override {
    max_ = v;
    pos_ = std::min(pos_, max_);
  }
  // std::clamp needs an upper bound no lower than the lower one, hence the inner max: with min_ 5
  // and max_ 0 the position becomes 5.
  void SetProgressPosition(int v) override { pos_ = std::clamp(v, min_, std::max(min_, max_)); }
  int ProgressMin() const override { return min_; }
  int ProgressMax() const override { return max_; }
  int ProgressPosition() const override { return pos_; }
  bool Confirm(const kv::AnsiString&) override { return false; }
  void ShowMessage(const kv::AnsiString&) override {}
  void CloseMain() override {}
  void ProcessMessages() override {}
  // Runs the work on the calling thread, so its whole time falls inside the measurement; the other
  // two callbacks are never called.
  bool RunKeepingWindowAlive(const std::function<void()>& work, const std::function<void()>&,
                             const std::function<void()>&) override {
    work();
    return false;
  }
  void SetTop(int) override {}
  void SetLeft(int) override {}
  void SetHeight(int) override {}
  void SetWidth(int) override {}
  void SetMaximized(bool) override {}
  void SetSkinFile(const kv::AnsiString&) override {}
  void SetSkinActive(bool) override {}

 private:
  int min_ = 0, max_ = 100, pos_ = 0;
};

// Empty until MakeSource sets it; Source and Destination give usable paths only after that.
fs::path workDir;

fs::path Source() { return workDir / "source.bin"; }
fs::path Destination() { return workDir / "destination.bin"; }

void MakeSource() {
  std::string pattern = (fs::temp_directory_path() / "kvbench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  workDir = pattern;
  std::string block(1 << 20, '\0');
  // Keeps the low byte of each value: 7, 138, then 269 as 13. The multiplier is odd, so the
  // pattern repeats every 256 bytes.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
  std::ofstream out(Source(), std::ios::binary);
  for (std::size_t done = 0; done < FileSize; done += block.size()) out << block;
  // A failed write leaves the stream in its error state, so this one check covers the whole loop
  // as well as the last buffered bytes.
  if (!out.flush()) throw std::runtime_error("cannot write the source file");
}

void BM_CopyFileWithProgress(benchmark::State& state) {
  BarOnly window;
  const kv::WinPath source(Source().string());
  const kv::WinPath destination(Destination().string());
  // Every iteration writes to the same destination, which is not removed in between; BM_cp does
  // the same.
  for (auto _ : state) kv::CopyFileWithProgress(source, destination, window);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize));
}

void BM_cp(benchmark::State& state) {
  const std::string src = Source().string(), dst = Destination().string();
  for (auto _ : state) {
    char* argv[] = {const_cast<char*>("cp"), const_cast<char*>(src.c_str()),
                    const_cast<char*>(dst.c_str()), nullptr};
    pid_t pid = 0;
    int status = 0;
    // The order matters: pid is valid only once the spawn has succeeded. A nonzero status covers
    // both a failing exit code and death by a signal.
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || status != 0) {
      // Marks the run as failed, which makes RatioReporter leave it out of the ratio.
      state.SkipWithError("cp failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize));
}

// Wall time is needed for a fair ratio: cp works in a child process, whose CPU time is not counted
// as this process's own.
BENCHMARK(BM_CopyFileWithProgress)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cp)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the mean real time of each benchmark for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Aggregate rows and failed runs are passed over. The key is the bare function name, without
  // suffixes such as the real-time mark, so main can find it; a repeated run replaces the earlier
  // value.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MakeSource();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto copy = reporter.times.find("BM_CopyFileWithProgress");
  const auto cp = reporter.times.find("BM_cp");
  // A name filter or a failed run can leave either time out, and then no ratio is printed. Times
  // of 50 ms and 40 ms would give 1.25.
  if (copy != reporter.times.end() && cp != reporter.times.end() && cp->second > 0)
    std::printf("CopyFileWithProgress / cp (100 MB): %.2f\n", copy->second / cp->second);
  std::error_code ec;
  fs::remove_all(workDir, ec);
  benchmark::Shutdown();
  return 0;
}
