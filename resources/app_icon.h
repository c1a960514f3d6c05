#pragma once
// The application icon, drawn from kelvarra-client.svg, which is built into the program: the
// window and the tray use it, and the build renders the desktop's icon files from it.
#include <QImage>

namespace kv {

// Registers the program's built-in pictures (":/..."); they sit in a static library, and
// naming its initialiser links them in. Safe to call more than once.
void RegisterResources();

// The emblem at size x size pixels on a transparent ground. Throws when the picture cannot
// be drawn (a build without the resource).
QImage RenderApplicationIcon(int size);

}  // namespace kv
