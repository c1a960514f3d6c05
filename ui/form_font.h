#pragma once
#include <QFont>

namespace kv {

// The windows' "MS Sans Serif" 8 pt. Where that face is missing, a face of Arial's widths
// keeps the captions inside their designed boxes.
inline QFont FormFont() {
  QFont font("MS Sans Serif", 8);
  font.setFamilies({"MS Sans Serif", "Arial", "Liberation Sans", "Nimbus Sans"});
  return font;
}

}  // namespace kv
