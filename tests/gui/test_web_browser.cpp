// The web view while its window is hidden: frozen at once, discarded after the delay, and on
// show back at the page and history it had, reloaded only when it was discarded.
#include <gtest/gtest.h>

#include <QNetworkProxyFactory>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <vector>

#include "platform/gui/web_browser.h"
#include "platform/gui/web_browser_test_hook.h"
#include "tests/support/loopback_server.h"

namespace kv {
namespace {

using test::LoopbackServer;
using State = QWebEnginePage::LifecycleState;

constexpr int kBound = 60000;  // a page load on a loaded machine, the engine's start included

class HiddenPage : public ::testing::Test {
 protected:
  // One server for the suite: the engine keeps the proxy it was given first.
  static inline std::unique_ptr<LoopbackServer> server;

  static void SetUpTestSuite() {
    server = std::make_unique<LoopbackServer>();
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    server->Put("/first.html", "<html><body>first</body></html>");
    server->Put("/second.html", "<html><body>second</body></html>");
  }
  static void TearDownTestSuite() { server.reset(); }

  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    browser = new TWebBrowser(&window);
    layout->addWidget(browser);
    QObject::connect(browser, &TWebBrowser::DownloadComplete, [this] { ++loads; });
    window.resize(400, 300);
    window.show();
    // Two pages, so that the history has a page before the one shown.
    for (const char* path : {"/first.html", "/second.html"}) {
      const int before = loads;
      browser->Navigate(QString("http://kelvarra.cz") + path);
      ASSERT_TRUE(QTest::qWaitFor([&] { return loads > before; }, kBound)) << path;
      ASSERT_EQ(Page()->url().path(), path);
    }
    firstRequests = server->RequestCount("/first.html");
    secondRequests = server->RequestCount("/second.html");
  }
  void TearDown() override { SetPageDiscardDelayForTests(0); }

  QWebEnginePage* Page() { return browser->View()->page(); }

  QWidget window;
  TWebBrowser* browser = nullptr;
  int loads = 0;
  int firstRequests = 0;
  int secondRequests = 0;
};

TEST_F(HiddenPage, QuickHideFreezesAndShowResumesWithoutReload) {
  std::vector<State> states;
  QObject context;  // the recording ends with the test, before the page does
  QObject::connect(Page(), &QWebEnginePage::lifecycleStateChanged, &context,
                   [&states](State s) { states.push_back(s); });
  window.hide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Page()->lifecycleState() == State::Frozen; }, kBound));
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Page()->lifecycleState() == State::Active; }, kBound));
  // Never discarded, so nothing is loaded again.
  EXPECT_EQ(states, (std::vector<State>{State::Frozen, State::Active}));
  EXPECT_EQ(server->RequestCount("/second.html"), secondRequests);
  EXPECT_EQ(Page()->url().path(), "/second.html");
}

TEST_F(HiddenPage, PastTheDelayIsDiscardedAndComesBackAtItsAddress) {
  SetPageDiscardDelayForTests(200);
  window.hide();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return Page()->lifecycleState() == State::Discarded; }, kBound));
  const int before = loads;
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Page()->lifecycleState() == State::Active; }, kBound));
  // Loaded anew at the page it showed (the engine may take it from its cache), with the page
  // before it still in the history.
  ASSERT_TRUE(QTest::qWaitFor([&] { return loads > before; }, kBound));
  EXPECT_EQ(Page()->url().path(), "/second.html");
  EXPECT_EQ(server->RequestCount("/first.html"), firstRequests);
  QString text;
  Page()->toPlainText([&text](const QString& t) { text = t; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return text.contains("second"); }, kBound))
      << text.toStdString();
  ASSERT_TRUE(Page()->history()->canGoBack());
  EXPECT_EQ(Page()->history()->backItem().url().path(), "/first.html");
}

}  // namespace
}  // namespace kv
