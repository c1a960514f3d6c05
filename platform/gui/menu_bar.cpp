#include "platform/gui/menu_bar.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <QTimer>

namespace kv {

namespace {

constexpr const char* kItemName = "RightJustified";

bool Plain(const QKeyEvent* event) { return !(event->modifiers() & ~Qt::KeypadModifier); }

// The bar's menus, in the order the arrow keys move along them.
QList<QAction*> BarMenus(const QMenuBar* bar) {
  QList<QAction*> menus;
  for (QAction* action : bar->actions())
    if (action->isVisible() && !action->isSeparator()) menus << action;
  return menus;
}

// A command of the bar standing at its right end: drawn by the style as the bar's items are
// (no button frame), with its picture and caption; no tooltip. The arrow keys lead from the bar's
// last menu to it and from it to the first, as along the bar's own items.
class RightJustifiedItem : public QWidget {
 public:
  RightJustifiedItem(QAction* action, QMenuBar* bar) : QWidget(bar), action_(action), bar_(bar) {
    setObjectName(kItemName);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // In the Tab order, but a click leaves the focus where it is, as on the bar's menus.
    setFocusPolicy(Qt::TabFocus);
    connect(action, &QAction::changed, this, [this] {
      updateGeometry();
      update();
      if (QAccessible::isActive()) {
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
      }
    });
    // Where Escape gives the focus back: the control of this window that had it last.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      if (now && now != this && now != bar_ && now->window() == window()) back_ = now;
    });
    bar->installEventFilter(this);
  }

  QAction* Action() const { return action_; }
  QString Caption() const { return action_->text(); }

  QSize sizeHint() const override {
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int text = fontMetrics().horizontalAdvance(Caption());
    const int margin = style()->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, this) + 8;
    return {margin + icon + 4 + text + margin, std::max(icon, fontMetrics().height()) + 8};
  }

  // The focus back where it was before the bar had it.
  void Leave() {
    if (back_ && back_->isVisible() && back_->isEnabled())
      back_->setFocus(Qt::ShortcutFocusReason);
    else
      focusNextChild();
  }

  // From the bar's menus to this item: their menus close.
  void Enter() {
    for (QWidget* popup; (popup = QApplication::activePopupWidget()) && popup->close();) {
    }
    setFocus(Qt::TabFocusReason);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QStyleOptionMenuItem option;
    option.initFrom(this);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.rect = rect();
    option.palette = parentWidget()->palette();
    // Pressed, or with the keyboard focus, it looks as the bar's item whose menu is open (the
    // only highlight some styles give the bar).
    const bool hot = underMouse() && isEnabled();
    const bool current = ((hot && pressed_) || hasFocus()) && isEnabled();
    if (hot || current) option.state |= QStyle::State_Selected;
    if (current) option.state |= QStyle::State_Sunken;
    // The style's item without text or picture is the bar's highlight; both go on top.
    style()->drawControl(QStyle::CE_MenuBarEmptyArea, &option, &painter, this);
    style()->drawControl(QStyle::CE_MenuBarItem, &option, &painter, this);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int margin = style()->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, this) + 8;
    const QRect iconRect(margin, (height() - iconSize) / 2, iconSize, iconSize);
    action_->icon().paint(&painter, iconRect, Qt::AlignCenter,
                          isEnabled() ? QIcon::Normal : QIcon::Disabled);
    const QRect textRect(iconRect.right() + 5, 0, width() - iconRect.right() - 5, height());
    style()->drawItemText(
        &painter, textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, option.palette,
        isEnabled(), Caption(), current ? QPalette::HighlightedText : QPalette::ButtonText);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    update();
    if (click) action_->trigger();
  }
  void keyPressEvent(QKeyEvent* event) override {
    const QList<QAction*> menus = BarMenus(bar_);
    if (!Plain(event)) {
      QWidget::keyPressEvent(event);
      return;
    }
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space: action_->trigger(); break;
      case Qt::Key_Left:
        if (!menus.isEmpty()) bar_->setActiveAction(menus.last());
        break;
      case Qt::Key_Right:
        if (!menus.isEmpty()) bar_->setActiveAction(menus.first());
        break;
      case Qt::Key_Escape: Leave(); break;
      default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
  }
  // The arrows along the bar: past its last menu, or before its first, comes this item.
  // (An open menu hands the arrows it has no use for to the bar.)
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == bar_ && event->type() == QEvent::KeyPress && isVisible() && isEnabled()) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QList<QAction*> menus = BarMenus(bar_);
      QAction* active = bar_->activeAction();
      if (Plain(key) && active && !menus.isEmpty() &&
          ((key->key() == Qt::Key_Right && active == menus.last()) ||
           (key->key() == Qt::Key_Left && active == menus.first()))) {
        Enter();
        return true;
      }
    }
    return QWidget::eventFilter(watched, event);
  }
  void focusInEvent(QFocusEvent* event) override {
    QWidget::focusInEvent(event);
    update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QWidget::focusOutEvent(event);
    update();
  }
  void leaveEvent(QEvent*) override { update(); }
  void enterEvent(QEnterEvent*) override { update(); }

 private:
  QAction* action_;
  QMenuBar* bar_;
  QPointer<QWidget> back_;
  bool pressed_ = false;
};

// The object as the bar's right-justified item, or null. (Known by name: a dynamic_cast
// would fail on objects of libraries built without run-time type information.)
RightJustifiedItem* AsItem(QObject* object) {
  if (!object || !object->isWidgetType() || object->objectName() != kItemName) return nullptr;
  return qobject_cast<QMenuBar*>(static_cast<QWidget*>(object)->parentWidget())
             ? static_cast<RightJustifiedItem*>(object)
             : nullptr;
}

RightJustifiedItem* ItemOf(QMenuBar* bar) {
  return bar ? AsItem(bar->cornerWidget(Qt::TopRightCorner)) : nullptr;
}

// ---- what a screen reader reads ----------------------------------------------------------

// Qt's own description of a bar lists only its actions, which leaves its corner widgets out
// of the tree: here they follow the actions.
class BarAccessible : public QAccessibleWidget {
 public:
  explicit BarAccessible(QMenuBar* bar) : QAccessibleWidget(bar, QAccessible::MenuBar) {}

  int childCount() const override { return int(Bar()->actions().size() + Corners().size()); }

  QAccessibleInterface* child(int index) const override {
    const QList<QAction*> actions = Bar()->actions();
    if (index < 0) return nullptr;
    if (index < actions.size()) return MenuItem(actions[index]);
    const QList<QWidget*> corners = Corners();
    index -= int(actions.size());
    return index < corners.size() ? QAccessible::queryAccessibleInterface(corners[index]) : nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    const QList<QAction*> actions = Bar()->actions();
    if (auto* action = qobject_cast<QAction*>(child->object())) return int(actions.indexOf(action));
    const qsizetype corner = Corners().indexOf(qobject_cast<QWidget*>(child->object()));
    return corner < 0 ? -1 : int(actions.size() + corner);
  }

 private:
  QMenuBar* Bar() const { return static_cast<QMenuBar*>(widget()); }

  QList<QWidget*> Corners() const {
    QList<QWidget*> corners;
    for (Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner})
      if (QWidget* widget = Bar()->cornerWidget(corner)) corners << widget;
    return corners;
  }

  // Qt's own item for a menu of the bar, which is the parent it gives the menu.
  static QAccessibleInterface* MenuItem(QAction* action) {
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(action)) return known;
    if (QMenu* menu = action->menu())
      if (QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(menu))
        return popup->parent();
    return nullptr;
  }
};

class ItemAccessible : public QAccessibleWidget {
 public:
  explicit ItemAccessible(RightJustifiedItem* item)
      : QAccessibleWidget(item, QAccessible::MenuItem) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return Item()->Action()->iconText();  // without the mnemonic
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (!Item()->Action()->isEnabled()) state.disabled = true;
    return state;
  }

  QStringList actionNames() const override {
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    if (name != pressAction()) {
      QAccessibleWidget::doAction(name);
      return;
    }
    // Once the request has been answered, as a click comes: the command may open boxes.
    QPointer<QAction> action = Item()->Action();
    QTimer::singleShot(0, Item(), [action] {
      if (action) action->trigger();
    });
  }

 private:
  RightJustifiedItem* Item() const { return static_cast<RightJustifiedItem*>(widget()); }
};

}  // namespace

bool RightJustifyMenuBarItem(QMenuBar* bar, int position) {
  if (!bar) return false;
  const auto actions = bar->actions();
  if (position < 0 || position >= actions.size() || bar->cornerWidget(Qt::TopRightCorner))
    return false;
  QAction* item = actions[position];
  auto* right = new RightJustifiedItem(item, bar);
  bar->removeAction(item);
  bar->setCornerWidget(right, Qt::TopRightCorner);
  right->show();
  return true;
}

namespace {

// While the bar's menus are walked from the keyboard, the bar holds the focus, as in Qt's own
// keyboard mode: a menu that closes for the next one gives the focus back to the bar, not for a
// moment to the window's control. That control may be the web view's inner part, which the
// accessibility tree does not list; a screen reader stops there and says nothing of the menu.
// The control gets the focus back once no menu of the bar is open.
class BarFocus : public QObject {
 public:
  explicit BarFocus(QMenuBar* bar) : QObject(bar), bar_(bar) {}

  void Take() {
    QWidget* now = QApplication::focusWidget();
    if (!now || now == bar_ || !connections_.isEmpty()) return;
    back_ = now;
    bar_->setFocus(Qt::MenuBarFocusReason);
    for (QAction* action : BarMenus(bar_))
      if (QMenu* menu = action->menu())
        connections_ << connect(menu, &QMenu::aboutToHide, this, [this] {
          QTimer::singleShot(0, this, &BarFocus::GiveBackOnceClosed);
        });
  }

 private:
  void GiveBackOnceClosed() {
    const QAction* active = bar_->activeAction();
    if (active && active->menu() && active->menu()->isVisible()) return;
    for (const QMetaObject::Connection& connection : connections_) disconnect(connection);
    connections_.clear();
    if (bar_->hasFocus() && back_) back_->setFocus(Qt::PopupFocusReason);
  }

  QMenuBar* bar_;
  QPointer<QWidget> back_;
  QList<QMetaObject::Connection> connections_;
};

}  // namespace

QAction* RightJustifiedMenuBarItem(QMenuBar* bar) {
  RightJustifiedItem* right = ItemOf(bar);
  return right ? right->Action() : nullptr;
}

void AddMenuBarKeys(QMenuBar* bar) {
  QWidget* window = bar->window();
  auto* openBar = new QAction(window);
  openBar->setShortcut(Qt::Key_F10);
  auto* focus = new BarFocus(bar);
  QObject::connect(openBar, &QAction::triggered, bar, [bar, focus] {
    const QList<QAction*> menus = BarMenus(bar);
    if (menus.isEmpty()) return;
    focus->Take();
    bar->setActiveAction(menus.first());
  });
  auto* toBar = new QAction(window);
  toBar->setShortcuts({QKeySequence(Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)});
  QObject::connect(toBar, &QAction::triggered, bar, [bar] {
    RightJustifiedItem* right = ItemOf(bar);
    if (!right || !right->isVisible()) return;
    if (right->hasFocus())
      right->Leave();
    else
      right->Enter();
  });
  window->addActions({openBar, toBar});
}

QAccessibleInterface* MenuBarAccessible(const QString&, QObject* object) {
  if (RightJustifiedItem* item = AsItem(object)) return new ItemAccessible(item);
  if (auto* bar = qobject_cast<QMenuBar*>(object)) return new BarAccessible(bar);
  return nullptr;
}

}  // namespace kv
