#pragma once
// How the windows and the web view draw. By default in software, without OpenGL: the shared
// GL context that the web engine otherwise makes at start loads the GL driver (libLLVM and
// Mesa), most of the memory of a launcher that waits in the tray, and a display without GL
// then works too. KELVARRA_OPENGL=1 in the environment brings GL rendering back.

namespace kv {

// Chooses before the application object exists, which reads the choice at its start.
void ChooseRendering();

// Whether the user asked for GL rendering (KELVARRA_OPENGL set, and not to "0").
bool RendersWithOpenGL();

}  // namespace kv
