#pragma once
// The embedded web view. Load errors are shown by the view itself. The browser engine starts
// once the window around it is on screen, with the first page asked for, so the window never
// waits for the engine and a launcher that shows no start page stays small. While the window
// is hidden the page is frozen, and after a delay discarded (its address and history kept).
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <deque>

class QMenu;
class QWebEnginePage;
class QWebEngineView;

namespace kv {

class TWebBrowser : public QWidget {
  Q_OBJECT
 public:
  explicit TWebBrowser(QWidget* parent = nullptr);
  ~TWebBrowser() override;
  // Pages asked for before the engine runs are loaded one after another, each once the one
  // before has loaded, so every request reaches the server and the last page stays shown.
  void Navigate(const QString& url);
  // Reloads the page shown; with no page yet there is nothing to reload.
  void Refresh();
  // The menu shown on a right click in the page, in place of the browser's own.
  void SetPopupMenu(QMenu* menu);
  // The engine's view, started if it is not yet. It takes this widget's focus and accessible
  // name.
  QWebEngineView* View();

 signals:
  void DownloadBegin();
  void DownloadComplete();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void StartSoon();
  void LoadNext();
  void WatchVisibility(QWebEnginePage* page);

  QWebEngineView* view_ = nullptr;
  QMenu* popup_ = nullptr;
  std::deque<QUrl> waiting_;
  bool startPosted_ = false;
  QTimer discardTimer_;
};

}  // namespace kv
