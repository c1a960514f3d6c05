"""The X tray shows the window hidden in it at the first request, every time: "Zobrazit" from
the icon's menu and a double click on the icon, each after "Shovat" (minimise to the tray on),
twenty rounds each. The window manager reports the minimise before the hide late; that report
must not hide the window shown again."""

import unittest

import e2e_support as e2e
from e2e_support import kvdemo

ROUNDS = 20
# The menu's last entries: ..., "Shovat", "Zobrazit", "Konec".
SHOVAT = ("Up", "Up", "Up", "Return")
ZOBRAZIT = ("Up", "Up", "Return")


class TrayShow(e2e.LauncherTestCase):
    def test_zobrazit_and_a_double_click_show_the_window_at_the_first_request_every_round(self):
        world = self.make_world()
        world.seed_store(dict(e2e.QUIET, CheckBox7={"Boolean": 1}))  # minimise to the tray
        self.start_launcher(world, tray=True)
        icon = str(int(kvdemo.wait_for(self.tray_icon, e2e.START_TIMEOUT, "the tray icon", self.launcher), 16))
        requests = {"Zobrazit": lambda: self.tray_menu(*ZOBRAZIT), "a double click": lambda: self.click_tray_icon(repeat=2)}
        for name, request in requests.items():
            for round_ in range(ROUNDS):
                # Once the menu is open, the launcher has handled all that came before it: a
                # window shown at the last request is still shown.
                self.open_tray_menu()
                self.assertTrue(self._main_window(), f"the window went again after {name}, round {round_}")
                self.desktop.xdotool("key", "--clearmodifiers", *SHOVAT)
                kvdemo.wait_for(lambda: self.launcher_windows() == {icon}, e2e.STEP_TIMEOUT,
                                "the window in the tray and the menu closed", self.launcher)
                request()
                kvdemo.wait_for(lambda: "Normal" in self.xprop(self._main_window() or 0, "WM_STATE"),
                                e2e.STEP_TIMEOUT / 3, f"the window after {name}, round {round_ + 1}", self.launcher)
        self.open_tray_menu()
        self.assertTrue(self._main_window(), f"the window went again after the last {name}")


if __name__ == "__main__":
    unittest.main()
