// The footprint benchmark's reference for a launcher in the tray: a bare Qt window with the
// launcher's tray icon and tray menu, and nothing else. Hidden at start; --show shows the
// window, --show-then-hide shows it and hides it a second later, as a player hides the
// launcher to the tray.
// Run: build/bench/bare_tray [--show | --show-then-hide]
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <cstring>

#include "resources/app_icon.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QWidget window;
  window.setWindowTitle("Bare tray");
  window.resize(345, 290);
  QMenu menu;
  for (const char* item :
       {"Připojit na KvR", "O Programu", "Nastavení", "Shovat", "Zobrazit", "Konec"})
    menu.addAction(QString::fromUtf8(item));
  QObject::connect(menu.actions().back(), &QAction::triggered, &app, &QApplication::quit);
  QSystemTrayIcon tray(QIcon(QPixmap::fromImage(kv::RenderApplicationIcon(64))));
  tray.setToolTip("Bare tray");
  tray.setContextMenu(&menu);
  tray.show();
  const bool hideLater = argc > 1 && std::strcmp(argv[1], "--show-then-hide") == 0;
  if (hideLater || (argc > 1 && std::strcmp(argv[1], "--show") == 0)) window.show();
  if (hideLater) QTimer::singleShot(1000, &window, &QWidget::hide);
  return app.exec();
}
