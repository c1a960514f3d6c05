#include "ui/image_list.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

#include "resources/app_icon.h"

namespace kv {

namespace {

// The game's circular emblem, the application icon's picture.
constexpr int kEmblem = 1;

const QColor kBlue(40, 90, 200), kRed(200, 30, 30), kGreen(30, 150, 40), kGold(225, 180, 30);

void Arrow(QPainter& p, bool up) {
  QPolygonF head = up ? QPolygonF({{8, 1.5}, {14, 8}, {2, 8}}) : QPolygonF({{8, 14.5}, {14, 8}, {2, 8}});
  p.setBrush(kBlue);
  p.setPen(Qt::NoPen);
  p.drawPolygon(head);
  p.drawRect(up ? QRectF(5.5, 8, 5, 6.5) : QRectF(5.5, 1.5, 5, 6.5));
}

void Face(QPainter& p, QRectF r, QColor colour) {
  p.setPen(QPen(Qt::black, 0.8));
  p.setBrush(colour);
  p.drawEllipse(r);
  const double cx = r.center().x(), cy = r.center().y(), s = r.width() / 6;
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(cx - s, cy - s * 0.6), s * 0.35, s * 0.45);
  p.drawEllipse(QPointF(cx + s, cy - s * 0.6), s * 0.35, s * 0.45);
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(cx - s * 1.6, cy - s * 0.6, s * 3.2, s * 2.4), 200 * 16, 140 * 16);
}

void Page(QPainter& p, QRectF r, QColor fill) {
  p.setPen(QPen(QColor(60, 60, 60), 0.8));
  p.setBrush(fill);
  p.drawRect(r);
  p.setPen(QPen(QColor(120, 120, 120), 0.8));
  for (double y = r.top() + 3; y < r.bottom() - 1; y += 2.5) p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void Draw(QPainter& p, int index) {
  switch (index) {
    case 0:  // red square with a white cross
      p.fillRect(QRectF(1, 1, 14, 14), kRed);
      p.setPen(QPen(Qt::white, 2));
      p.drawLine(4, 4, 12, 12);
      p.drawLine(12, 4, 4, 12);
      break;
    case 2: {  // armoured figure
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(150, 155, 170));
      p.drawEllipse(QRectF(5, 0.5, 6, 5.5));
      p.setBrush(QColor(110, 115, 135));
      p.drawPolygon(QPolygonF({{3, 7}, {13, 7}, {12, 12}, {4, 12}}));
      p.setBrush(QColor(80, 60, 40));
      p.drawRect(QRectF(4.5, 12, 2.5, 3.5));
      p.drawRect(QRectF(9, 12, 2.5, 3.5));
      p.setPen(QPen(QColor(230, 230, 240), 1.2));
      p.drawLine(QPointF(14, 1), QPointF(14, 11));
      p.setPen(QPen(Qt::black, 1));
      p.drawLine(QPointF(6, 3.5), QPointF(10, 3.5));
      break;
    }
    case 3:  // window with a yellow sparkle
      p.setPen(QPen(QColor(40, 40, 40), 0.8));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1, 3, 11, 10));
      p.fillRect(QRectF(1, 3, 11, 2.5), kBlue);
      p.setPen(QPen(kGold, 1.6));
      p.drawLine(QPointF(12.5, 7), QPointF(12.5, 15));
      p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
      p.drawLine(QPointF(10, 8.5), QPointF(15, 13.5));
      p.drawLine(QPointF(15, 8.5), QPointF(10, 13.5));
      break;
    case 4: {  // blue "i"
      p.setPen(Qt::NoPen);
      p.setBrush(kBlue);
      p.drawEllipse(QRectF(1, 1, 14, 14));
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(7, 3.5, 2, 2));
      p.drawRect(QRectF(7, 6.5, 2, 6));
      break;
    }
    case 5:
      Arrow(p, true);
      break;
    case 6:  // red cross
      p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(3, 3, 13, 13);
      p.drawLine(13, 3, 3, 13);
      break;
    case 7:  // two documents
      Page(p, QRectF(1.5, 1.5, 8, 10), QColor(235, 235, 235));
      Page(p, QRectF(6.5, 4.5, 8, 10), Qt::white);
      break;
    case 8:
      Face(p, QRectF(1, 1, 14, 14), QColor(250, 215, 40));
      break;
    case 9:
      Arrow(p, false);
      break;
    case 10:  // clipboard with a document
      p.setPen(QPen(QColor(90, 60, 20), 0.8));
      p.setBrush(QColor(170, 120, 60));
      p.drawRect(QRectF(2, 2, 12, 13));
      Page(p, QRectF(4, 4, 8, 10), Qt::white);
      p.fillRect(QRectF(6, 1, 4, 2.5), QColor(150, 150, 150));
      break;
    case 11: {  // pencil
      p.setPen(Qt::NoPen);
      p.setBrush(kGold);
      p.drawPolygon(QPolygonF({{11, 1.5}, {14.5, 5}, {5.5, 14}, {2, 10.5}}));
      p.setBrush(QColor(240, 200, 160));
      p.drawPolygon(QPolygonF({{2, 10.5}, {5.5, 14}, {1, 15}}));
      p.setBrush(QColor(230, 120, 140));
      p.drawPolygon(QPolygonF({{11, 1.5}, {14.5, 5}, {15.5, 4}, {12, 0.5}}));
      break;
    }
    case 12:  // green plus
      p.fillRect(QRectF(6, 1.5, 4, 13), kGreen);
      p.fillRect(QRectF(1.5, 6, 13, 4), kGreen);
      break;
    case 13:  // stacked blue pages
      for (int i = 0; i < 3; ++i) Page(p, QRectF(1.5 + i * 2.5, 1.5 + i * 2.5, 9, 9), QColor(170 - i * 30, 200 - i * 25, 250));
      break;
    case 14:  // two faces
      Face(p, QRectF(0.5, 2, 9, 9), QColor(250, 215, 40));
      Face(p, QRectF(6.5, 6, 9, 9), QColor(245, 185, 120));
      break;
    default:
      break;
  }
}

QPixmap Paint(int index, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 16.0, size / 16.0);
  Draw(p, index);
  return pixmap;
}

}  // namespace

QIcon ImageList1(int index) {
  static std::array<QIcon, ImageCount> icons;
  if (index < 0 || index >= ImageCount) return QIcon();
  if (icons[index].isNull())
    icons[index] = index == kEmblem ? QIcon(QPixmap::fromImage(RenderApplicationIcon(16)))
                                    : QIcon(Paint(index, 16));
  return icons[index];
}

QIcon ApplicationIcon() {
  static QIcon icon;
  if (icon.isNull()) {
    // The emblem, at the sizes the tray, the title bar and the task switcher ask for.
    for (int size : {16, 22, 24, 32, 48, 64})
      icon.addPixmap(QPixmap::fromImage(RenderApplicationIcon(size)));
  }
  return icon;
}

}  // namespace kv
