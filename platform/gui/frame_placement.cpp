#include "platform/gui/frame_placement.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

// Well below any fraction that device pixels over a real scale factor make: it keeps a half
// that floating point misses by a hair rounding the same way in and out.
constexpr qreal kSlack = 1e-6;

// To the nearest whole pixel, a half going up on the way to the client and down on the way
// back: for a whole n and a frame part f, Outward(Inward(n + f) - f) == n, so each of the four
// values comes back unchanged, and the frame lands within half a logical pixel of its place.
int Inward(qreal value) { return int(std::floor(value + 0.5 + kSlack)); }
int Outward(qreal value) { return int(std::ceil(value - 0.5 - kSlack)); }

struct LogicalFrame {
  qreal left, top, across, down;
};

LogicalFrame Logical(const QMargins& frame, qreal ratio) {
  return {frame.left() / ratio, frame.top() / ratio, (frame.left() + frame.right()) / ratio,
          (frame.top() + frame.bottom()) / ratio};
}

}  // namespace

QRect ClientInsideFrame(const QRect& outer, const QMargins& frame, qreal ratio) {
  const LogicalFrame f = Logical(frame, ratio);
  return QRect(Inward(outer.left() + f.left), Inward(outer.top() + f.top),
               Inward(outer.width() - f.across), Inward(outer.height() - f.down));
}

QRect FrameAroundClient(const QRect& client, const QMargins& frame, qreal ratio) {
  const LogicalFrame f = Logical(frame, ratio);
  return QRect(Outward(client.left() - f.left), Outward(client.top() - f.top),
               Outward(client.width() + f.across), Outward(client.height() + f.down));
}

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

}  // namespace kv
