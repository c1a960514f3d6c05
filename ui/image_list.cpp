#include "ui/image_list.h"

#include <QPixmap>
#include <array>

#include "resources/app_icon.h"

namespace kv {

namespace {

// By index, as the menus ask for them.
constexpr std::array<const char*, ImageCount> kPictures = {
    ":/images/close.svg",          ":/kelvarra-client.svg",  ":/images/figure.svg",
    ":/images/window-sparkle.svg", ":/images/info.svg",      ":/images/arrow-up.svg",
    ":/images/cross.svg",          ":/images/documents.svg", ":/images/face.svg",
    ":/images/arrow-down.svg",     ":/images/clipboard.svg", ":/images/pencil.svg",
    ":/images/plus.svg",           ":/images/pages.svg",     ":/images/faces.svg",
};

}  // namespace

QIcon ImageList1(int index) {
  // One icon per picture, so that its rendered sizes are shared by every menu item.
  static std::array<QIcon, ImageCount> icons;
  if (index < 0 || index >= ImageCount) return QIcon();
  if (icons[index].isNull()) {
    RegisterResources();
    icons[index] = QIcon(QString::fromLatin1(kPictures[index]));
  }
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

QIcon InstalledApplicationIcon() {
  return QIcon::fromTheme(QStringLiteral("kelvarra-client"), ApplicationIcon());
}

}  // namespace kv
