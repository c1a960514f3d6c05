/*
 * Draws the built-in SVG afresh at each call, after registering the resources that its path
 * depends on; the renderer is not kept.
 */
#include "resources/app_icon.h"

#include <QPainter>
#include <QSvgRenderer>
#include <stdexcept>

// Outside the namespace, as Qt's macro asks.
static void InitResources() { Q_INIT_RESOURCE(resources); }

namespace kv {

void RegisterResources() { InitResources(); }

QImage RenderApplicationIcon(int size) {
  RegisterResources();
  QSvgRenderer renderer(QStringLiteral(":/kelvarra-client.svg"));
  if (!renderer.isValid() || size <= 0)
    throw std::runtime_error("the application icon cannot be drawn at size " +
                             std::to_string(size));
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it is cleared before the emblem is painted over it.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  return image;
}

}  // namespace kv
