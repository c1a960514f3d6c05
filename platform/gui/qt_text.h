#pragma once
// The edge between the logic's cp1250 texts and Qt's Unicode.
#include <QString>

#include "platform/text.h"

namespace kv {

inline QString Q(const AnsiString& ansi) { return QString::fromStdString(ToUtf8(ansi)); }
inline AnsiString FromQ(const QString& text) { return FromUtf8(text.toStdString()); }

}  // namespace kv
