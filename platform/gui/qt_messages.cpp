#include "platform/gui/qt_messages.h"

#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <string>

#include "platform/gui/rendering.h"
#include "platform/log.h"

namespace kv {
namespace {

log::Level LevelOf(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
    case QtInfoMsg: return log::Level::Info;
    case QtWarningMsg: return log::Level::Warning;
    case QtCriticalMsg:
    case QtFatalMsg: return log::Level::Error;
  }
  return log::Level::Error;
}

// Drawing without GL is the launcher's own choice, but the web engine asks for a shared GL
// context at every start all the same; Qt's word that it cannot make one says nothing then.
bool ExpectedWithoutGl(const QString& message) {
  return message.startsWith(QLatin1String("QXcbIntegration: Cannot create platform OpenGL context")) &&
         !RendersWithOpenGL();
}

// Called on whichever thread Qt speaks from (the web engine has its own); the log serialises.
void ToLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // A message that arises while this thread is already logging one goes to standard error
  // alone, so the log never calls itself. Qt ends the program after a fatal one.
  thread_local bool logging = false;
  if (ExpectedWithoutGl(message)) return;
  const QByteArray text = message.toUtf8();
  if (logging) {
    const std::string line = "qt: " + text.toStdString() + "\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    return;
  }
  logging = true;
  // Qt's messages without a category of their own are simply Qt's.
  const std::string category = context.category ? context.category : "default";
  log::Write(LevelOf(type), category == "default" ? "qt" : category,
             Utf8String(text.toStdString()));
  logging = false;
}

}  // namespace

void InstallQtMessageLog() { qInstallMessageHandler(ToLog); }

}  // namespace kv
