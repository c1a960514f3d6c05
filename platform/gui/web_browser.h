#pragma once
// The embedded web view. Load errors are shown by the view itself. The browser engine starts
// with the first page asked for, so a launcher that shows no start page stays small.
#include <QWidget>
#include <string>

class QMenu;
class QWebEngineView;

namespace kv {

class TWebBrowser : public QWidget {
  Q_OBJECT
 public:
  explicit TWebBrowser(QWidget* parent = nullptr);
  void Navigate(const std::wstring& url);
  // Reloads the page shown; with no page yet there is nothing to reload.
  void Refresh();
  // The menu shown on a right click in the page, in place of the browser's own.
  void SetPopupMenu(QMenu* menu);
  // The engine's view, started if it is not yet.
  QWebEngineView* View();

 signals:
  void DownloadBegin();
  void DownloadComplete();

 private:
  QWebEngineView* view_ = nullptr;
  QMenu* popup_ = nullptr;
};

}  // namespace kv
