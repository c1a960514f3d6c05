#pragma once
// The edge between the logic's cp1250 texts (and the host's file names) and Qt's Unicode.
#include <QString>

#include "platform/path_types.h"
#include "platform/text.h"

namespace kv {

inline QString Q(const AnsiString& ansi) { return QString::fromStdString(ToUtf8(ansi).str()); }
inline AnsiString FromQ(const QString& text) { return FromUtf8(Utf8String(text.toStdString())); }

inline QString Q(const HostPath& path) { return QString::fromStdString(path.str()); }
inline HostPath HostPathOf(const QString& path) { return HostPath(path.toStdString()); }

}  // namespace kv
