"""The main window's placement in every way it comes on screen, under a window manager with a
notification area: the frame at the stored place, and the same outer placement stored back at
the close (logical pixels, the frame included), so that a store round-trips exactly. Also on
scaled screens, where the window manager draws its frame in device pixels; there the frame
lands within half a logical pixel of its place, as whole device pixels allow."""

import unittest
from collections import namedtuple

import e2e_support as e2e
from e2e_support import kvdemo

# The window's own placement, stored.
FORM = {"Top": 169, "Left": 408, "Height": 292, "Width": 346, "Maximized": 0}
# A screen of twice the size: at twice the scale the same room in logical pixels.
LARGE = {"screen": "2048x1536"}
SCALED = {"QT_SCALE_FACTOR": "2"}

# shown: "start" (at start), "tray" (started hidden, then a double click on the tray icon) or
# "never" (started hidden, then "Konec" from the tray icon's menu). after: the placement stored
# at the close, when it is not the one stored before.
Case = namedtuple("Case", "stored shown env desktop after", defaults=({}, {}, None))

CASES = {
    "normal_start": Case(FORM, "start"),
    "started_hidden_then_shown": Case(FORM, "tray"),
    "started_hidden_and_ended_unseen": Case(FORM, "never"),
    "maximised_normal_start": Case(dict(FORM, Maximized=1), "start"),
    "started_hidden_maximised_then_shown": Case(dict(FORM, Maximized=1), "tray"),
    "scale_factor_2_normal_start": Case(FORM, "start", SCALED, LARGE),
    "scale_factor_2_started_hidden_then_shown": Case(FORM, "tray", SCALED, LARGE),
    "font_dpi_192_normal_start": Case(dict(FORM, Top=100, Left=200), "start", {}, dict(LARGE, dpi=192)),
    "scale_factor_2_off_every_screen": Case(dict(FORM, Top=-2000, Left=-2000), "start", SCALED, LARGE,
                                            after=dict(FORM, Top=0, Left=0)),
}


class WindowPlacement(e2e.LauncherTestCase):
    def check(self, case):
        world = self.make_world()
        world.seed_store(dict(e2e.QUIET, Form=case.stored, **(e2e.HIDDEN_IN_TRAY if case.shown != "start" else {})))
        self.start_launcher(world, tray=True, shown=case.shown == "start", env=case.env, desktop=case.desktop)
        expected = case.after or case.stored
        if case.shown == "never":
            self.assertEqual(self.windows(), [])
            self.tray_menu("Up", "Return")  # "Konec", the menu's last entry
            kvdemo.wait_for(lambda: self.launcher.poll() is not None, e2e.STEP_TIMEOUT, "the launcher to end")
        else:
            if case.shown == "tray":
                self.show_from_tray()
            if expected["Maximized"]:
                # It comes up maximised; a double click on its title bar restores it to the
                # stored place, and another maximises it again for the close.
                kvdemo.wait_for(self.maximised, e2e.STEP_TIMEOUT, "the window to come up maximised")
                self.double_click(300, 8)
                kvdemo.wait_for(lambda: not self.maximised(), e2e.STEP_TIMEOUT, "the window to be restored")
                self.assert_frame_at(expected, self.scale(case))
                self.double_click(expected["Left"] + 100, expected["Top"] + 8)
                kvdemo.wait_for(self.maximised, e2e.STEP_TIMEOUT, "the window maximised again")
            else:
                self.assert_frame_at(expected, self.scale(case))
            self.close_by_konec()
        self.assertEqual(self.launcher.returncode, 0)
        _, keys = e2e.read_registry(world.user_reg)
        self.assertEqual(keys[e2e.settings_key("Form")], expected)

    @staticmethod
    def scale(case):
        return float(case.env.get("QT_SCALE_FACTOR", 1)) * case.desktop.get("dpi", 96) / 96

    def assert_frame_at(self, placement, scale):
        """The frame, in device pixels, within half a logical pixel of `placement` (logical)."""
        wanted = [placement[k] * scale for k in ("Left", "Top", "Width", "Height")]
        near = lambda: all(abs(got - want) <= scale / 2 for got, want in zip(self.frame(self.main)[0], wanted))
        try:  # the window manager frames the window once it is mapped
            kvdemo.wait_for(near, e2e.STEP_TIMEOUT, "the frame at its place")
        except TimeoutError:
            pass
        self.assertTrue(near(), f"frame {self.frame(self.main)[0]}, wanted {wanted} (device pixels)")

    def double_click(self, x, y):
        self.desktop.xdotool("mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1")


for _name, _case in CASES.items():
    setattr(WindowPlacement, f"test_{_name}", lambda self, case=_case: self.check(case))


if __name__ == "__main__":
    unittest.main()
