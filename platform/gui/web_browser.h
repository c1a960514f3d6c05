#pragma once
// The embedded web view. Load errors are shown by the view itself.
#include <QWidget>

class QWebEngineView;

namespace kv {

class TWebBrowser : public QWidget {
  Q_OBJECT
 public:
  explicit TWebBrowser(QWidget* parent = nullptr);
  void Navigate(const std::wstring& url);
  void Refresh();
  // The menu shown on a right click in the page, in place of the browser's own.
  void SetPopupMenu(class QMenu* menu);
  QWebEngineView* View() const { return view_; }

 signals:
  void DownloadBegin();
  void DownloadComplete();

 private:
  QWebEngineView* view_;
};

}  // namespace kv
