// The footprint benchmark's reference for a shown page: a bare Qt web view of one address,
// set up as Qt's documentation sets one up (shared GL contexts), through http_proxy.
// Run: build/bench/bare_web_view URL
#include <QApplication>
#include <QNetworkProxyFactory>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QNetworkProxyFactory::setUseSystemConfiguration(true);
  QWebEngineView view;
  view.setWindowTitle("Bare web view");
  view.resize(345, 220);
  view.load(QUrl(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("about:blank")));
  view.show();
  return app.exec();
}
