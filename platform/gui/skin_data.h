#pragma once
// The skin component: a .skn file is a Qt style sheet applied to every window of the program.
#include <QObject>
#include <QString>

#include "platform/path_types.h"

namespace kv {

class TSkinData : public QObject {
  Q_OBJECT
 public:
  explicit TSkinData(QObject* parent = nullptr);
  // A path naming an existing file loads that skin at once; any other path is only
  // remembered.
  void SetSkinFile(const WinPath& file);
  const WinPath& SkinFile() const { return file_; }
  // On applies the loaded skin to all windows, off removes it.
  void SetActive(bool active);
  bool Active() const { return active_; }

 private:
  void Apply();
  WinPath file_;
  QString loaded_;
  bool active_ = false;
};

}  // namespace kv
