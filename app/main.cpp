// The program entry: the application object, the three windows in their order, the loop.
#include <unistd.h>

#include <memory>

#include <QApplication>
#include <QLoggingCategory>
#include <QNetworkProxyFactory>

#include "app/command_line.h"
#include "platform/files/temp_folder.h"
#include "platform/gui/application.h"
#include "platform/gui/qt_messages.h"
#include "platform/gui/qt_translations.h"
#include "platform/gui/rendering.h"
#include "platform/gui/single_instance.h"
#include "platform/gui/window_system.h"
#include "platform/own_environment.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/window_links.h"

int main(int argc, char** argv) {
  // Qt's messages go to the launcher's log as well as to standard error.
  kv::InstallQtMessageLog();
  if (kv::AnswerInfoOption(argc, argv)) return 0;
  // Chosen before Qt, which aborts when it finds no display.
  kv::WindowSystem windowSystem(argc, argv);
  if (!windowSystem.Usable()) return 1;
  // Chromium's sandbox cannot run as root.
  if (geteuid() == 0) kv::SetForLauncherOnly("QTWEBENGINE_DISABLE_SANDBOX", "1");
  kv::ChooseRendering();
  QApplication qtApp(windowSystem.Argc(), windowSystem.Argv());
  if (kv::RefuseUnknownOption(windowSystem.Argc(), windowSystem.Argv())) return 2;
  QApplication::setQuitOnLastWindowClosed(false);
  // The web engine's start-up report is not for players.
  QLoggingCategory::setFilterRules(
      "qt.webenginecontext.debug=false\nqt.webenginecontext.info=false");
  QApplication::setApplicationName("kelvarra-client");
  // The installed menu entry, so that desktops show its name and icon for the window.
  QGuiApplication::setDesktopFileName("kelvarra-client");
  kv::InstallQtCzechTexts();
  // The web view goes through http_proxy / no_proxy like the downloads.
  QNetworkProxyFactory::setUseSystemConfiguration(true);

  // A second start shows the running launcher's window, as the tray's "Zobrazit" does.
  kv::SingleInstance instance;
  if (!instance.Claim()) return 0;
  // The one launcher of the user now: partial files of one that was killed can go.
  kv::RemovePartialDownloads();

  kv::Application& app = kv::Application::Instance();
  app.SetTitle("Client- Kelvarra");

  // The windows in their creation order; each creation handler runs right after its window.
  auto mainWindow = std::make_unique<kv::TMain>();
  instance.OnShowRequest([main = mainWindow.get()](const QByteArray& token) {
    kv::Guard([&] { kv::ShowWithActivationToken(token, [&] { main->Obnovit1Click(); }); });
  });
  mainWindow->FormCreate();
  auto about = std::make_unique<kv::TForm2>();
  auto settings = std::make_unique<kv::TForm3>();
  kv::LinkWindows(*mainWindow, *about, *settings);
  settings->FormCreate();
  return app.Run();
}
