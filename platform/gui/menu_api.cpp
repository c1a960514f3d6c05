#include "platform/gui/menu_api.h"

#include <QAction>
#include <QMenuBar>
#include <QToolButton>

namespace kv {

namespace {
// The bar's own items, in order; a right-justified item lives in a second bar in the corner.
QAction* ItemAt(QMenuBar* menu, int position) {
  const auto actions = menu->actions();
  if (position < 0 || position >= actions.size()) return nullptr;
  return actions[position];
}

constexpr const char* kRightJustified = "kvRightJustify";
}  // namespace

bool GetMenuItemInfoA(QMenuBar* menu, int item, int byPosition, MENUITEMINFOA* info) {
  if (!menu || !info || !byPosition || info->cbSize < 44) return false;
  QAction* action = ItemAt(menu, item);
  if (!action) return false;
  if (info->fMask & MIIM_TYPE) {
    info->fType = action->isSeparator() ? 0x800 : 0;
    if (action->property(kRightJustified).toBool()) info->fType |= MFT_RIGHTJUSTIFY;
    if (info->dwTypeData && info->cch > 0) {
      QByteArray text = action->text().toLocal8Bit().left(int(info->cch) - 1);
      std::copy(text.begin(), text.end(), info->dwTypeData);
      info->dwTypeData[text.size()] = '\0';
      info->cch = std::uint32_t(text.size());
    }
  }
  return true;
}

bool SetMenuItemInfoA(QMenuBar* menu, int item, int byPosition, const MENUITEMINFOA* info) {
  if (!menu || !info || !byPosition || info->cbSize < 44) return false;
  QAction* action = ItemAt(menu, item);
  if (!action) return false;
  if (info->fMask & MIIM_TYPE)
    action->setProperty(kRightJustified, (info->fType & MFT_RIGHTJUSTIFY) != 0);
  return true;
}

bool DrawMenuBar(QMenuBar* menu) {
  if (!menu) return false;
  // Qt's bar has no right-justified items: the marked item moves to a flat button in the
  // bar's right corner, showing its picture and caption like the other items.
  QAction* right = nullptr;
  for (QAction* action : menu->actions())
    if (action->property(kRightJustified).toBool()) right = action;
  if (!right) return true;
  auto* button = qobject_cast<QToolButton*>(menu->cornerWidget(Qt::TopRightCorner));
  if (!button) {
    button = new QToolButton(menu);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFocusPolicy(Qt::NoFocus);
    menu->setCornerWidget(button, Qt::TopRightCorner);
  }
  menu->removeAction(right);
  button->setDefaultAction(right);
  button->show();
  return true;
}

}  // namespace kv
