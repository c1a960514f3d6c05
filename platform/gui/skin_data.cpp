#include "platform/gui/skin_data.h"

#include <QApplication>
#include <QFile>

#include "platform/files/files.h"
#include "platform/gui/qt_text.h"
#include "platform/paths.h"

namespace kv {

TSkinData::TSkinData(QObject* parent) : QObject(parent) {}

void TSkinData::SetSkinFile(const WinPath& file) {
  file_ = file;
  HostPath host;
  try {
    host = ToHostPath(file);
  } catch (const std::exception&) {
    return;  // an unmapped drive names no existing file: only remembered
  }
  QFile in(Q(host));
  if (file.empty() || !in.open(QIODevice::ReadOnly)) return;
  loaded_ = QString::fromUtf8(in.readAll());
  Apply();
}

void TSkinData::SetActive(bool active) {
  active_ = active;
  Apply();
}

void TSkinData::Apply() {
  // A skin is drawn over the windows' own look: without this, a style sheet gives every
  // control the application's font instead of its form's, and the fixed captions no longer
  // fit their boxes.
  QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
  qApp->setStyleSheet(active_ ? loaded_ : QString());
}

}  // namespace kv
