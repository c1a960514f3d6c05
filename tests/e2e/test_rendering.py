"""How the window and the web view draw: in software by default (no GL driver is loaded, on
X11 and on native Wayland), on a display without GL too; KELVARRA_OPENGL=1 brings GL back."""

import unittest

import e2e_support as e2e
from e2e_support import kvdemo

NEWS = dict(e2e.QUIET, RadioButton1={"Boolean": 1})
# Parts of the GL stack: the dispatch libraries and Mesa's drivers with their compiler.
GL_LIBRARIES = ("libGLX_mesa", "libEGL_mesa", "_dri.so", "libLLVM", "libgallium")


def gl_libraries(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return sorted({line.split()[-1] for line in maps if any(name in line for name in GL_LIBRARIES)})


class Rendering(e2e.LauncherTestCase):
    def wait_news_page(self):
        kvdemo.wait_for(lambda: kvdemo.shows_news_page(self.desktop.capture(self.main)), e2e.START_TIMEOUT,
                        "the news page on screen", self.launcher)

    def test_on_x11_without_gl_the_window_maps_and_paints_the_news_page(self):
        world = self.make_world()
        world.seed_store(NEWS)
        self.start_launcher(world, env={"QT_XCB_GL_INTEGRATION": "none"})
        self.wait_news_page()
        self.assertIsNone(self.launcher.poll())

    def test_by_default_no_gl_driver_is_loaded_and_kelvarra_opengl_brings_it(self):
        for env, loaded in (({}, False), ({"KELVARRA_OPENGL": "1"}, True)):
            with self.subTest(env=env):
                world = self.make_world()
                world.seed_store(NEWS)
                self.start_launcher(world, env=env)
                self.wait_news_page()
                self.assertEqual(bool(gl_libraries(self.launcher.pid)), loaded, gl_libraries(self.launcher.pid))
                self.doCleanups()

    def test_on_native_wayland_the_news_page_is_painted_without_a_gl_driver(self):
        world = self.make_world()
        world.seed_store(NEWS)
        weston = e2e.Weston(world.runtime)
        self.addCleanup(weston.stop)
        self.start_launcher(world, env={"WAYLAND_DISPLAY": weston.SOCKET, "QT_QPA_PLATFORM": "wayland"},
                            shown=False, x11=False)
        kvdemo.wait_for(weston.shows_news_page, e2e.START_TIMEOUT, "the news page on the Wayland screen",
                        self.launcher)
        self.assertEqual(gl_libraries(self.launcher.pid), [])


if __name__ == "__main__":
    unittest.main()
