#pragma once
// ImageList1: the 15 menu pictures, SVG files of resources/images/ built into the program;
// picture 1 is the emblem, the application icon's own kelvarra-client.svg.
#include <QIcon>

namespace kv {

inline constexpr int ImageCount = 15;
// The picture at `index` of the list; a null icon outside it.
QIcon ImageList1(int index);
QIcon ApplicationIcon();
// The application icon under its installed name (hicolor's kelvarra-client) where the desktop
// has it, so that a panel can draw it at its own size; the built-in pictures otherwise.
QIcon InstalledApplicationIcon();

}  // namespace kv
