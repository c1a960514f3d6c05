/*
 * Keeps the sheet's text apart from the on/off switch, so loading a file and activating it may
 * come in either order.
 */
#include "platform/gui/skin_data.h"

#include <QApplication>
#include <QFile>

#include "platform/files/files.h"
#include "platform/gui/form.h"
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
  // On failure the sheet loaded before stays in force, though SkinFile() already returns the new
  // path.
  if (file.empty() || !in.open(QIODevice::ReadOnly)) return;
  loaded_ = QString::fromUtf8(in.readAll());
  Apply();
}

void TSkinData::SetActive(bool active) {
  active_ = active;
  Apply();
}

void TSkinData::Apply() {
  qApp->setStyleSheet(active_ ? loaded_ : QString());
  // Reaches only forms that exist now; one made later waits for the next Apply().
  for (QWidget* window : QApplication::topLevelWidgets())
    if (dynamic_cast<TForm*>(window)) PinInheritedFonts(window);
}

}  // namespace kv
