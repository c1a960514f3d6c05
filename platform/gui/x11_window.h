#pragma once
// What the X11 window manager is asked directly, where Qt has no call for it. On another
// platform, or without a window manager that answers, these do nothing.
#include <QByteArray>
#include <QMargins>
#include <optional>

class QWindow;

namespace kv {

// The frame the window manager will put around `window`, asked before the window is first
// mapped (_NET_REQUEST_FRAME_EXTENTS), so that a placement by outer size needs no second
// resize after the window is on screen. Nothing when the desktop cannot tell ahead. In device
// pixels, as the window manager draws it, also on a scaled screen.
std::optional<QMargins> FrameExtentsBeforeMapping(QWindow* window);

// The frame the window manager has put around `window` now (_NET_FRAME_EXTENTS), in device
// pixels. Nothing when it has not said.
std::optional<QMargins> FrameExtents(QWindow* window);

// Tells the window manager which window `window` belongs to (WM_TRANSIENT_FOR), without
// changing what Qt blocks while `window` is modal. The window manager gives the focus back
// to that window when `window` goes.
void SetWindowManagerOwner(QWindow* window, QWindow* owner);

// Whether a native event of the application (as a native event filter gets it) may mean that
// a tray came or went: a window destroyed, or a client message such as a tray's announcement
// to the root window.
bool MayChangeTray(const QByteArray& eventType, const void* message);

// Whether an X tray owns its selection (_NET_SYSTEM_TRAY_S<screen>) now. Asked without Qt's
// tray code, which settles its own choice of tray for the run when it is first asked.
bool XTrayPresent();

}  // namespace kv
