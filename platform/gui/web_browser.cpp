#include "platform/gui/web_browser.h"

#include <QMenu>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace kv {

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent), view_(new QWebEngineView(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  connect(view_, &QWebEngineView::loadStarted, this, &TWebBrowser::DownloadBegin);
  connect(view_, &QWebEngineView::loadFinished, this, &TWebBrowser::DownloadComplete);
}

void TWebBrowser::Navigate(const std::wstring& url) {
  view_->load(QUrl(QString::fromStdWString(url)));
}

void TWebBrowser::Refresh() { view_->reload(); }

void TWebBrowser::SetPopupMenu(QMenu* menu) {
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, menu,
          [this, menu](const QPoint& pos) { menu->popup(view_->mapToGlobal(pos)); });
}

}  // namespace kv
