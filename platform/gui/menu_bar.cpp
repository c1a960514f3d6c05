#include "platform/gui/menu_bar.h"

#include <QAction>
#include <QMenuBar>

namespace kv {

bool RightJustifyMenuBarItem(QMenuBar* bar, int position) {
  if (!bar) return false;
  const auto actions = bar->actions();
  if (position < 0 || position >= actions.size()) return false;
  QAction* item = actions[position];
  // A second bar in the first one's right corner: the item keeps the bar's own look, hover
  // highlight and click, and shows no tooltip, as a menu bar item does.
  auto* right = qobject_cast<QMenuBar*>(bar->cornerWidget(Qt::TopRightCorner));
  if (!right) {
    right = new QMenuBar(bar);
    right->setObjectName("RightJustified");
    right->setNativeMenuBar(false);
    bar->setCornerWidget(right, Qt::TopRightCorner);
  }
  bar->removeAction(item);
  right->addAction(item);
  right->show();
  return true;
}

}  // namespace kv
