#include "platform/gui/form.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <QtMath>

#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/frame_placement.h"
#include "platform/gui/x11_window.h"

namespace kv {

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  Application::Instance().RegisterForm(this);
}

void TForm::ShowModal() {
  if (isVisible() || inModal_) {
    ErrorBox("Cannot make a visible window modal");
    return;
  }
  Application& app = Application::Instance();
  // The window that has the focus now gets it back when the dialog goes.
  TForm* before = qobject_cast<TForm*>(QApplication::activeWindow());
  inModal_ = true;
  {
    const auto modal = app.EnterModalLoop();
    // Modal to the main window only, as the tray menu and the About window opened from it
    // stay usable meanwhile.
    TForm* main = app.MainForm();
    if (main && main != this) {
      main->winId();
      winId();
      windowHandle()->setTransientParent(main->windowHandle());
    }
    setWindowModality(Qt::WindowModal);
    QEventLoop loop;
    loop_ = &loop;
    Show();
    // The window manager hands the focus back to the window a dialog belongs to.
    if (before && before != this && before != main && before->isVisible())
      SetWindowManagerOwner(windowHandle(), before->windowHandle());
    if (isVisible()) loop.exec();
    loop_ = nullptr;
    setWindowModality(Qt::NonModal);
  }
  inModal_ = false;
}

void TForm::Show() {
  show();
  raise();
  activateWindow();
}

void TForm::setVisible(bool visible) {
  // The first showing, however it comes (at start, from the tray, from a second start), places
  // the form once more: the window manager's answer about its frame can move the window before
  // it is mapped, and the form takes that move as its own.
  if (visible && !shownOnce_ && !isVisible()) {
    shownOnce_ = true;
    if (placed_) ApplyFramePlacement();
  }
  QWidget::setVisible(visible);
}

void PinInheritedFonts(QWidget* form) {
  for (QWidget* control : form->findChildren<QWidget*>()) {  // parents before their children
    if (control->testAttribute(Qt::WA_SetFont)) continue;
    const QWidget* owner = control->parentWidget();
    while (owner != form && !owner->testAttribute(Qt::WA_SetFont)) owner = owner->parentWidget();
    QFont font = owner->font();
    font.setResolveMask(QFont::AllPropertiesResolved);
    control->setFont(font);
  }
}

bool TForm::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::Polish) PinInheritedFonts(this);  // before its controls are
  return handled;
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) Application::Instance().Guard([this] { FormShow(); });
}

void TForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (loop_ && !event->spontaneous()) loop_->quit();
}

// ---- keys and what a screen reader reads ------------------------------------------------------

// Keys that no control used come here.
void TForm::keyPressEvent(QKeyEvent* event) {
  if (!(event->modifiers() & ~Qt::KeypadModifier)) {
    // A focused push button takes Enter as it takes Space (Qt's buttons do so only in a
    // QDialog).
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && button &&
        button->isEnabled()) {
      button->click();
      return;
    }
    if (event->key() == Qt::Key_Escape && windowType() == Qt::Dialog) {
      if (cancelButton_)
        cancelButton_->click();
      else
        Close();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

namespace {

class FormAccessibleWidget : public QAccessibleWidget {
 public:
  explicit FormAccessibleWidget(QWidget* form) : QAccessibleWidget(form) {}

  QAccessible::Role role() const override {
    return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
  }

  // Qt's own name of a minimised window is its icon text, which no form sets.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
      return widget()->windowTitle();
    return QAccessibleWidget::text(t);
  }
};

}  // namespace

QAccessibleInterface* FormAccessible(const QString&, QObject* object) {
  auto* form = qobject_cast<TForm*>(object);
  return form ? new FormAccessibleWidget(form) : nullptr;
}

// ---- placement ---------------------------------------------------------------------------

QMargins TForm::Decorations() {
  if (!decorationsAsked_ && !isVisible()) {
    decorationsAsked_ = true;
    winId();
    decorations_ = FrameExtentsBeforeMapping(windowHandle());
  }
  return decorations_.value_or(QMargins());
}

void TForm::SetFramePlacement(const QRect& outer) {
  outer_ = outer;
  placed_ = true;
  ApplyFramePlacement();
}

void TForm::ApplyFramePlacement() {
  // Placed before the native window exists, so the window manager is told that the position
  // is the program's choice and keeps it (a dialog would otherwise be centred on its owner).
  if (!testAttribute(Qt::WA_WState_Created))
    setGeometry(QRect(outer_.topLeft(), outer_.size().isEmpty() ? size() : outer_.size()));
  const QMargins frame = Decorations();
  const qreal ratio = devicePixelRatio();
  QList<QRect> screens;
  if (QScreen* primary = QGuiApplication::primaryScreen()) screens << primary->availableGeometry();
  for (QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) screens << screen->availableGeometry();
  const QSize outerSize = outer_.size().isEmpty()
                              ? FrameAroundClient(QRect(QPoint(), size()), frame, ratio).size()
                              : outer_.size();
  const int titleHeight = qCeil(frame.top() / ratio);
  placedOuter_ = KeepTitleBarReachable(QRect(outer_.topLeft(), outerSize), titleHeight, screens);
  // Qt drops the maximised state of a window that is given a geometry: the normal placement
  // goes under the state, which then comes back.
  const Qt::WindowStates state = windowState();
  constexpr Qt::WindowStates kOverNormal = Qt::WindowMaximized | Qt::WindowFullScreen;
  if (state & kOverNormal) setWindowState(state & ~kOverNormal);
  setGeometry(ClientInsideFrame(placedOuter_, frame, ratio));
  if (windowState() != state) setWindowState(state);
}

void TForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A window manager that could not tell its frame ahead shows it now: place once more, so
  // that the outer size is what was asked for and a stored placement comes back unchanged.
  if (decorations_ || !isVisible() || !placed_ || windowState() != Qt::WindowNoState) return;
  std::optional<QMargins> seen = FrameExtents(windowHandle());
  if (!seen) {
    // Where the window manager does not say, the frame as Qt sees it.
    const QRect frame = frameGeometry(), inner = geometry();
    seen = QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom()) *
           devicePixelRatio();
  }
  if (seen->isNull()) return;
  decorations_ = seen;
  ApplyFramePlacement();
}

QRect TForm::NormalFramePlacement() const {
  // Not yet shown: where it will be, whatever the window manager did to the hidden window.
  if (placed_ && !shownOnce_) return placedOuter_;
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  return FrameAroundClient(normal, decorations_.value_or(QMargins()), devicePixelRatio());
}

}  // namespace kv
