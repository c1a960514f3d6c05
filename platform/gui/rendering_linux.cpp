#include "platform/gui/rendering.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "platform/own_environment.h"

namespace kv {

bool RendersWithOpenGL() {
  const QByteArray value = qgetenv("KELVARRA_OPENGL");
  return !value.isEmpty() && value != "0";
}

void ChooseRendering() {
  if (RendersWithOpenGL()) {
    // The engine's texture is shared with the window's GL context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return;
  }
  // X11 and Wayland: the window composes in memory, and no GL library is loaded for it (the
  // engine still asks for a GL context at start; on Wayland there is no integration "none",
  // which Qt says in one line of the log). A user's own choice of the integration stays.
  if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
    SetForLauncherOnly("QT_XCB_GL_INTEGRATION", "none");
  if (!qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"))
    SetForLauncherOnly("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
  // The web view is a Qt Quick scene: drawn by Qt Quick's software renderer ...
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  // ... from frames the engine composes in software, with no GPU process. Added to the
  // user's own flags. (Each variable is the launcher's alone: the programs it starts keep
  // their GL.)
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags.split(' ').contains("--disable-gpu")) {
    if (!flags.isEmpty()) flags += ' ';
    SetForLauncherOnly("QTWEBENGINE_CHROMIUM_FLAGS", (flags + "--disable-gpu").toStdString());
  }
}

}  // namespace kv
