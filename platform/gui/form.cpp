#include "platform/gui/form.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>

#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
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
  // First showing: the placement once more, now that the native window is complete.
  if (placed_ && !shownOnce_) ApplyFramePlacement();
  shownOnce_ = true;
  show();
  raise();
  activateWindow();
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

QRect KeepTitleBarReachable(const QRect& outer, int titleHeight, const QList<QRect>& screens) {
  // Enough of the title bar to grab it with the mouse.
  constexpr int kGrip = 32;
  const QRect title(outer.topLeft(), QSize(outer.width(), std::max(titleHeight, 1)));
  for (const QRect& screen : screens) {
    const QRect seen = title.intersected(screen);
    if (seen.width() >= std::min(kGrip, outer.width()) && !seen.isEmpty()) return outer;
  }
  if (screens.isEmpty()) return outer;
  // Onto the first screen, as far as it fits.
  const QRect& screen = screens.front();
  QRect moved = outer;
  moved.moveLeft(std::clamp(outer.left(), screen.left(),
                            std::max(screen.left(), screen.right() + 1 - outer.width())));
  moved.moveTop(std::clamp(outer.top(), screen.top(),
                           std::max(screen.top(), screen.bottom() + 1 - outer.height())));
  return moved;
}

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
  QList<QRect> screens;
  if (QScreen* primary = QGuiApplication::primaryScreen()) screens << primary->availableGeometry();
  for (QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) screens << screen->availableGeometry();
  const QSize client = outer_.size().isEmpty() ? size() : outer_.size().shrunkBy(frame);
  const QRect placed =
      KeepTitleBarReachable(QRect(outer_.topLeft(), client.grownBy(frame)), frame.top(), screens);
  const QRect inner(placed.topLeft() + QPoint(frame.left(), frame.top()), client);
  setGeometry(inner);
}

void TForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A window manager that could not tell its frame ahead shows it now: place once more, so
  // that the outer size is what was asked for and a stored placement comes back unchanged.
  if (decorations_ || !isVisible() || !placed_ || windowState() != Qt::WindowNoState) return;
  const QRect frame = frameGeometry(), inner = geometry();
  const QMargins seen(inner.left() - frame.left(), inner.top() - frame.top(),
                      frame.right() - inner.right(), frame.bottom() - inner.bottom());
  if (seen.isNull()) return;
  decorations_ = seen;
  ApplyFramePlacement();
}

QRect TForm::NormalFramePlacement() const {
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  return normal.marginsAdded(decorations_.value_or(QMargins()));
}

}  // namespace kv
