#include "platform/gui/menu_bar.h"

#include <QAction>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace kv {

namespace {

// A command of the bar standing at its right end: drawn by the style as the bar's items are
// (highlighted under the mouse, no button frame), with its picture and caption; no tooltip.
class RightJustifiedItem : public QWidget {
 public:
  RightJustifiedItem(QAction* action, QMenuBar* bar) : QWidget(bar), action_(action) {
    setObjectName("RightJustified");
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    connect(action, &QAction::changed, this, [this] {
      updateGeometry();
      update();
    });
  }

  QAction* Action() const { return action_; }

  QSize sizeHint() const override {
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int text = fontMetrics().horizontalAdvance(Caption());
    const int margin = style()->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, this) + 8;
    return {margin + icon + 4 + text + margin, std::max(icon, fontMetrics().height()) + 8};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QStyleOptionMenuItem option;
    option.initFrom(this);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.rect = rect();
    option.palette = parentWidget()->palette();
    const bool hot = underMouse() && isEnabled();
    if (hot) option.state |= QStyle::State_Selected;
    if (hot && pressed_) option.state |= QStyle::State_Sunken;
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
        isEnabled(), Caption(), hot && pressed_ ? QPalette::HighlightedText : QPalette::ButtonText);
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
  void leaveEvent(QEvent*) override { update(); }
  void enterEvent(QEnterEvent*) override { update(); }

 private:
  QString Caption() const { return action_->text(); }
  QAction* action_;
  bool pressed_ = false;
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

QAction* RightJustifiedMenuBarItem(QMenuBar* bar) {
  auto* right =
      bar ? dynamic_cast<RightJustifiedItem*>(bar->cornerWidget(Qt::TopRightCorner)) : nullptr;
  return right ? right->Action() : nullptr;
}

}  // namespace kv
