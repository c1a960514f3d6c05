/*
 * Loads Qt's Czech catalogue and installs it only once loading has succeeded, so a failure leaves
 * the application's texts as they were.
 */
#include "platform/gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/log.h"

namespace kv {

bool InstallQtCzechTexts() {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // The application object becomes the owner, because installTranslator takes no ownership and the
  // translator must outlive this call.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QStringLiteral("qtbase_cs"), folder)) {
    delete translator;
    log::Warning("start", Utf8String("Qt's Czech texts (qtbase_cs.qm) are not in " +
                                     folder.toStdString() + "; standard buttons stay English"));
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace kv
