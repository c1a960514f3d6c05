#pragma once
// The three windows made as the program entry makes them, inside a private home, with a hook
// that answers every box and chooser in place of a person.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/dialogs_test_hook.h"
#include "tests/gui/program_windows.h"
#include "tests/support/modal.h"
#include "tests/support/test_env.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace kv::test {

// Records every box; answers the choosers from a queue (an empty queue cancels).
struct RecordingAnswerer : DialogAnswerer {
  struct Call {
    std::string kind;
    QString text;
    QString offered;  // what the chooser was opened with
  };
  std::vector<Call> calls;
  std::deque<QString> choices;

  bool Answer(const char* kind, const QString& text, QString& result) override {
    calls.push_back({kind, text, result});
    const std::string k = kind;
    if (k == "folder" || k == "file") {
      if (choices.empty()) return false;
      result = choices.front();
      choices.pop_front();
      return true;
    }
    if (k == "confirm") result = "no";
    return true;
  }
  int Count(const std::string& kind) const {
    int n = 0;
    for (const Call& c : calls) n += c.kind == kind;
    return n;
  }
};

// Counts the dialog's activations, so that a test can wait for one.
class CountingForm3 : public TForm3 {
 public:
  int activations = 0;
  void FormActivate() override {
    struct Count {
      int& n;
      ~Count() { ++n; }
    } count{activations};
    TForm3::FormActivate();
  }
};

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDialogAnswerer(&answerer);
    settings = CreateWindows<CountingForm3>();
  }

  void TearDown() override {
    HideWindows();
    qApp->setStyleSheet(QString());
    QApplication::processEvents();
    SetDialogAnswerer(nullptr);
  }

  // A second start in the same home: fresh windows that read the store again.
  void Restart() {
    TearDown();
    SetUp();
  }

  // Opens a form modally and runs `body` inside its loop once the form is active; the form
  // is closed afterwards if the body left it open.
  void Modal(TForm* form, const std::function<void()>& body) {
    EXPECT_TRUE(InModalLoop(
        form, [&] { form->ShowModal(); },
        [&](bool active) {
          EXPECT_TRUE(active);
          QApplication::processEvents();
          body();
          if (form->isVisible()) form->Close();
        }));
  }

  // The Settings dialog opened modally, `body` run after its activation handler.
  void Settings(const std::function<void()>& body) {
    const int before = settings->activations;
    Modal(settings, [&] {
      ASSERT_TRUE(QTest::qWaitFor([&] { return settings->activations > before; }, 5000));
      body();
    });
  }

  TempHome home;
  RecordingAnswerer answerer;
  CountingForm3* settings = nullptr;
};

}  // namespace kv::test
