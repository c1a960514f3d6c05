#include "platform/gui/web_browser.h"

#include <QGuiApplication>
#include <QMenu>
#include <QOpenGLWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/gui/rendering.h"
#include "platform/gui/web_browser_test_hook.h"

namespace kv {

namespace {

// How long a hidden page stays frozen in memory before it is discarded: a quick hide and show
// finds it as it was; a launcher left in the tray keeps only its address and history.
constexpr int kDiscardDelayMs = 60 * 1000;
int discardDelayMs = kDiscardDelayMs;

}  // namespace

void SetPageDiscardDelayForTests(int milliseconds) {
  discardDelayMs = milliseconds > 0 ? milliseconds : kDiscardDelayMs;
}

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // An empty page until the first navigation, as a browser control shows it.
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  // First in its window's Tab order, as the page is the window's content; the engine's view
  // takes the focus once it runs.
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (popup_) popup_->popup(mapToGlobal(pos));
  });
  // With GL rendering the engine draws through a texture. A window that learns so only when
  // the engine comes is made anew (a new X window: flicker, and a focus change); an unseen
  // texture child tells it before the window is first made. In software nothing is a
  // texture, and such a child would make the window compose through GL.
  // (Only desktops that draw with OpenGL; the offscreen platform of the tests has none.)
  const QString platform = QGuiApplication::platformName();
  if (RendersWithOpenGL() && (platform == "xcb" || platform.startsWith("wayland"))) {
    auto* textureChild = new QOpenGLWidget(this);
    textureChild->setObjectName("TextureChild");
    textureChild->hide();
  }
}

TWebBrowser::~TWebBrowser() {
  // The view goes while this widget is whole: its page tells of its hiding on the way.
  if (view_) {
    view_->page()->disconnect(this);
    delete view_;
  }
}

QWebEngineView* TWebBrowser::View() {
  if (view_) return view_;
  view_ = new QWebEngineView(this);
  view_->setAccessibleName(accessibleName());
  layout()->addWidget(view_);
  setFocusProxy(view_);
  connect(view_, &QWebEngineView::loadStarted, this, &TWebBrowser::DownloadBegin);
  connect(view_, &QWebEngineView::loadFinished, this, &TWebBrowser::DownloadComplete);
  // A second navigation right after the first would cancel it before its request is sent.
  connect(view_, &QWebEngineView::loadFinished, this, [this] { LoadNext(); });
  WatchVisibility(view_->page());
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (popup_) popup_->popup(view_->mapToGlobal(pos));
  });
  return view_;
}

void TWebBrowser::Navigate(const QString& url) {
  const QUrl target(url);
  if (!view_ || !waiting_.empty()) {
    waiting_.push_back(target);
    if (!view_ && isVisible()) StartSoon();
    return;
  }
  view_->load(target);
}

void TWebBrowser::WatchVisibility(QWebEnginePage* page) {
  discardTimer_.setSingleShot(true);
  connect(&discardTimer_, &QTimer::timeout, page, [page] {
    if (!page->isVisible()) page->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
  });
  // The page follows its window: hidden (in the tray, minimised) it runs no script, paints
  // nothing and, after a while, gives back its memory; shown, it runs again, reloaded at its
  // address when it was discarded.
  connect(page, &QWebEnginePage::visibleChanged, this, [this, page](bool visible) {
    if (visible) {
      discardTimer_.stop();
      page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    } else {
      page->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
      discardTimer_.start(discardDelayMs);
    }
  });
}

void TWebBrowser::LoadNext() {
  if (waiting_.empty()) return;
  const QUrl next = waiting_.front();
  waiting_.pop_front();
  View()->load(next);
}

void TWebBrowser::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // The window is on screen and painted: now the engine may take its time.
  if (!view_ && !waiting_.empty()) StartSoon();
}

void TWebBrowser::StartSoon() {
  if (startPosted_) return;
  startPosted_ = true;
  QTimer::singleShot(0, this, [this] {
    if (!view_) LoadNext();
  });
}

void TWebBrowser::Refresh() {
  if (view_) view_->reload();
}

void TWebBrowser::SetPopupMenu(QMenu* menu) { popup_ = menu; }

}  // namespace kv
