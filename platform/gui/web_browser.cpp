#include "platform/gui/web_browser.h"

#include <QMenu>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace kv {

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // An empty page until the first navigation, as a browser control shows it.
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (popup_) popup_->popup(mapToGlobal(pos));
  });
}

QWebEngineView* TWebBrowser::View() {
  if (view_) return view_;
  view_ = new QWebEngineView(this);
  layout()->addWidget(view_);
  connect(view_, &QWebEngineView::loadStarted, this, &TWebBrowser::DownloadBegin);
  connect(view_, &QWebEngineView::loadFinished, this, &TWebBrowser::DownloadComplete);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (popup_) popup_->popup(view_->mapToGlobal(pos));
  });
  return view_;
}

void TWebBrowser::Navigate(const std::wstring& url) { View()->load(QUrl(QString::fromStdWString(url))); }

void TWebBrowser::Refresh() {
  if (view_) view_->reload();
}

void TWebBrowser::SetPopupMenu(QMenu* menu) { popup_ = menu; }

}  // namespace kv
