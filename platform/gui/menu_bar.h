#pragma once
// Right-justifying an item of a menu bar, which Qt's bar has no flag for.
class QAction;
class QMenuBar;

namespace kv {

// Moves the bar's item at `position` to the bar's right end, where it looks and acts like the
// bar's other items. False, and nothing changed, when there is no such item.
bool RightJustifyMenuBarItem(QMenuBar* bar, int position);
// The item standing at the bar's right end, or null.
QAction* RightJustifiedMenuBarItem(QMenuBar* bar);

}  // namespace kv
