#pragma once
// Right-justifying an item of a menu bar, which Qt's bar has no flag for, and the keys and
// accessible descriptions a keyboard or screen-reader user expects of the bar.
class QAccessibleInterface;
class QAction;
class QMenuBar;
class QObject;
class QString;

namespace kv {

// Moves the bar's item at `position` to the bar's right end, where it looks and acts like the
// bar's other items: the arrow keys reach it from the bar's menus, Tab reaches it, Enter and
// Space run it. False, and nothing changed, when there is no such item.
bool RightJustifyMenuBarItem(QMenuBar* bar, int position);
// The item standing at the bar's right end, or null.
QAction* RightJustifiedMenuBarItem(QMenuBar* bar);

// The keys of the bar's window: F10 opens the bar's first menu, as Alt enters the bar; F6 and
// Ctrl+Tab move the focus to the right-justified item (a web page keeps Tab for its own
// links), and from there back to where it was.
void AddMenuBarKeys(QMenuBar* bar);

// For QAccessible::installFactory: a bar lists its corner widgets after its menus, and the
// right-justified item is a menu item named by its caption that Press runs.
QAccessibleInterface* MenuBarAccessible(const QString& className, QObject* object);

}  // namespace kv
