#pragma once
// A main window for logic tests: records the status line, the progress bar, questions and
// messages, answers questions from a script.
#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/window_port.h"
#include "tests/support/test_env.h"

namespace kv::test {

class FakeWindow : public MainWindowPort {
 public:
  // Recorded in order.
  std::vector<AnsiString> statuses;
  std::vector<AnsiString> questions;
  std::vector<AnsiString> messages;
  // Every progress change as "min/max/position" after the change.
  std::vector<std::string> progress;
  // Answers to the next questions; No when empty.
  std::deque<bool> answers;
  bool closeRequested = false;
  int closeCount = 0;
  int processMessagesCount = 0;
  // Runs at each ProcessMessages() (a command arriving mid-copy).
  std::function<void()> onProcessMessages;
  // Work run while the window is kept alive: how often, and when the desktop asks to close
  // meanwhile. With `closeWhen` unset the work runs at once on this thread; set, it runs on
  // another thread while `poll` runs here, and the close is asked for once `closeWhen` holds
  // while the work runs. As the port says, true only when a close came (and `cancel` ran).
  int keptAliveRuns = 0;
  std::function<bool()> closeWhen;

  int top = 169, left = 408, height = 292, width = 346;
  bool maximized = false;
  AnsiString skinFile;
  bool skinActive = false;
  std::vector<std::string> placementLog;  // "Top=5", "Left=6", ...

  void SetStatus(const AnsiString& text) override {
    status_ = text;
    statuses.push_back(text);
  }
  AnsiString Status() const override { return status_; }

  void SetProgressMin(int v) override {
    min_ = v;
    Record();
  }
  void SetProgressMax(int v) override {
    max_ = v;
    if (pos_ > max_) pos_ = max_;
    Record();
  }
  void SetProgressPosition(int v) override {
    pos_ = v < min_ ? min_ : (v > max_ ? max_ : v);
    Record();
  }
  int ProgressMin() const override { return min_; }
  int ProgressMax() const override { return max_; }
  int ProgressPosition() const override { return pos_; }

  bool Confirm(const AnsiString& q) override {
    questions.push_back(q);
    if (closeRequested) return false;
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void ShowMessage(const AnsiString& text) override { messages.push_back(text); }
  void CloseMain() override {
    closeRequested = true;
    ++closeCount;
  }
  void ProcessMessages() override {
    ++processMessagesCount;
    if (onProcessMessages) onProcessMessages();
  }
  bool RunKeepingWindowAlive(const std::function<void()>& work, const std::function<void()>& cancel,
                             const std::function<void()>& poll) override {
    ++keptAliveRuns;
    if (!closeWhen) {
      work();
      return false;
    }
    std::atomic<bool> done{false};
    std::thread worker([&] {
      work();
      done = true;
    });
    bool closing = false;
    PollUntil([&] {
      if (done) return true;
      closing = closeWhen();
      if (!closing && poll) poll();
      return closing;
    });
    if (closing) cancel();
    worker.join();
    return closing;
  }

  void SetTop(int v) override { Place(top, "Top", v); }
  void SetLeft(int v) override { Place(left, "Left", v); }
  void SetHeight(int v) override { Place(height, "Height", v); }
  void SetWidth(int v) override { Place(width, "Width", v); }
  void SetMaximized(bool m) override {
    maximized = m;
    placementLog.push_back(m ? "Maximized" : "Normal");
  }
  void SetSkinFile(const AnsiString& f) override { skinFile = f; }
  void SetSkinActive(bool a) override { skinActive = a; }

 private:
  void Place(int& field, const char* name, int v) {
    field = v;
    placementLog.push_back(std::string(name) + "=" + std::to_string(v));
  }
  void Record() {
    progress.push_back(std::to_string(min_) + "/" + std::to_string(max_) + "/" +
                       std::to_string(pos_));
  }
  AnsiString status_;
  int min_ = 0, max_ = 100, pos_ = 0;
};

}  // namespace kv::test
