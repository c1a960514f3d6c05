#pragma once
// The arithmetic of a window's outer placement (the window manager's frame included), kept in
// logical pixels as the program stores it, while the frame is measured in device pixels as the
// window manager draws it. On a scaled screen a frame edge can be a fraction of a logical pixel;
// the rounding here makes a placement read back exactly as it was given.
#include <QList>
#include <QMargins>
#include <QRect>

namespace kv {

// The client rectangle (logical pixels) inside `outer` (logical pixels) when the window
// manager draws `frame` (device pixels) around it on a screen of `ratio` device pixels per
// logical pixel.
QRect ClientInsideFrame(const QRect& outer, const QMargins& frame, qreal ratio);

// The outer placement around `client`: the inverse of ClientInsideFrame, so that
// FrameAroundClient(ClientInsideFrame(o, f, r), f, r) == o.
QRect FrameAroundClient(const QRect& client, const QMargins& frame, qreal ratio);

// Moves `outer` so that a part of its title bar (the top `titleHeight` pixels) lies on one of
// `screens`; unchanged when it does.
QRect KeepTitleBarReachable(const QRect& outer, int titleHeight, const QList<QRect>& screens);

}  // namespace kv
