"""The main window on a desktop with a window manager: its placement by the outer frame (and
the dialogs'), the placement kept through a maximised run, one placed off every screen, both
start pages, the focus after a modal dialog opened from the About window, and one launcher per
user."""

import signal
import unittest

import e2e_support as e2e
from e2e_support import kvdemo

QUIET = e2e.QUIET
STORNO = (192 + 37, 325 + 12)  # in the Settings dialog


def placement(keys):
    return keys[e2e.settings_key("Form")]


class MainWindow(e2e.LauncherTestCase):
    def dialog(self, keys, title):
        self.press_on_main(keys)
        return kvdemo.wait_for(lambda: self.windows(title), e2e.STEP_TIMEOUT, title)[0]

    def test_windows_are_placed_by_their_outer_frame_and_the_store_round_trips(self):
        world = self.make_world()
        world.seed_store(QUIET)
        self.start_launcher(world)
        outer, client = self.frame(self.main)
        self.assertEqual(outer, (408, 169, 346, 292))
        self.assertLess(client[0], 346)  # the decorations are inside the outer size
        self.assertLess(client[1], 292)

        # The dialogs: the frame's corner where given, the client area of the given size.
        for keys, title, corner, size in (("F2", "Nastavení", (599, 159), (362, 355)),
                                          ("F3", "About", (357, 185), (332, 182))):
            window = self.dialog(keys, title)
            outer, client = self.frame(window)
            self.assertEqual(outer[:2], corner, title)
            self.assertEqual(client, size, title)
            self.desktop.xdotool("windowactivate", "--sync", window)
            self.desktop.xdotool("key", "--clearmodifiers", "alt+F4")
            kvdemo.wait_for(lambda: not self.windows(title), e2e.STEP_TIMEOUT, f"{title} to close")

        self.assertEqual(self.close_by_konec(), 0)
        _, keys = e2e.read_registry(world.user_reg)
        self.assertEqual(placement(keys), {"Top": 169, "Left": 408, "Height": 292, "Width": 346, "Maximized": 0})

    def test_a_maximised_run_keeps_the_normal_placement_and_the_next_run_does_not_creep(self):
        world = self.make_world()
        world.seed_store(dict(QUIET, Form={"Top": 100, "Left": 200, "Height": 300, "Width": 400, "Maximized": 0}))
        self.start_launcher(world)
        self.assertEqual(self.frame(self.main)[0], (200, 100, 400, 300))
        # The user maximises it by a double click on the title bar.
        self.desktop.xdotool("mousemove", "300", "110", "click", "--repeat", "2", "--delay", "80", "1")
        kvdemo.wait_for(self.maximised, e2e.STEP_TIMEOUT, "the window to be maximised")
        self.assertEqual(self.close_by_konec(), 0)
        _, keys = e2e.read_registry(world.user_reg)
        self.assertEqual(placement(keys), {"Top": 100, "Left": 200, "Height": 300, "Width": 400, "Maximized": 1})

    def test_a_placement_off_every_screen_is_moved_where_the_title_bar_is_reachable(self):
        world = self.make_world()
        world.seed_store(dict(QUIET, Form={"Top": -2000, "Left": -2000, "Height": 292, "Width": 346, "Maximized": 0}))
        self.start_launcher(world)
        left, top, width, height = self.frame(self.main)[0]
        self.assertEqual((width, height), (346, 292))
        self.assertGreaterEqual(left, 0)
        self.assertGreaterEqual(top, 0)
        self.assertLessEqual(left + width, 1024)

    def test_both_start_pages_are_requested_in_order_and_the_online_page_stays(self):
        world = self.make_world()
        world.seed_store(dict(QUIET, RadioButton1={"Boolean": 1}, RadioButton2={"Boolean": 1}))
        self.start_launcher(world)
        first_window = self.main
        pages = lambda: [r for r in world.requests()
                         if r in self.requested(world, "/aktuality.php") + self.requested(world, "/client/online/stat.php")]
        kvdemo.wait_for(lambda: len(pages()) == 2, e2e.START_TIMEOUT, "both start pages")
        self.assertTrue(pages()[0].split(" ")[1].endswith("/aktuality.php"), pages())
        self.assertTrue(pages()[1].split(" ")[1].endswith("/client/online/stat.php"), pages())
        # The online page, requested last, loads in full (its style sheet after it) and no
        # page is asked for after it: it is the page that stays shown.
        online_at = world.requests().index(pages()[1])
        kvdemo.wait_for(lambda: any(r.split(" ")[1].endswith("/style.css") for r in world.requests()[online_at:]),
                        e2e.START_TIMEOUT, "the online page's style sheet")
        self.assertEqual(len(pages()), 2)
        # The web view came into the window that was shown first: no new window, no flicker.
        self.assertEqual(self._main_window(), first_window)

    def test_focus_returns_to_the_about_window_after_settings_with_no_activation(self):
        world = self.make_world(pack_installed="1.2")  # checks find nothing new: no question box
        world.seed_store(dict(QUIET, CheckBox5={"Boolean": 1}))  # a check at every activation
        self.start_launcher(world, tray=True)
        checks = lambda: len(self.requested(world, "/client/linux/aktualizace.txt"))
        kvdemo.wait_for(lambda: checks() == 1, e2e.START_TIMEOUT, "the first activation's check")

        # "O Programu" from the tray icon's menu: the About window, without blocking.
        self.tray_menu("Down", "Down", "Return")
        about = kvdemo.wait_for(lambda: self.windows("About"), e2e.STEP_TIMEOUT, "the About window")[0]
        kvdemo.wait_for(lambda: self.active_window() == about, e2e.STEP_TIMEOUT, "the About window's focus")

        # F2 there opens Settings modally; closing it gives the focus back to About.
        self.desktop.xdotool("key", "--clearmodifiers", "F2")
        settings = kvdemo.wait_for(lambda: self.windows("Nastavení"), e2e.STEP_TIMEOUT, "the Settings dialog")[0]
        kvdemo.wait_for(lambda: self.active_window() == settings, e2e.STEP_TIMEOUT, "the dialog's focus")
        self.click(settings, *STORNO)
        kvdemo.wait_for(lambda: not self.windows("Nastavení"), e2e.STEP_TIMEOUT, "the dialog to close")
        kvdemo.wait_for(lambda: self.active_window() in (about, self.main), e2e.STEP_TIMEOUT, "the focus to land")
        self.assertEqual(self.active_window(), about)

        # Focus from About to the main window is an activation: exactly one check more, so none
        # ran when the dialog closed.
        self.desktop.xdotool("windowactivate", "--sync", self.main)
        kvdemo.wait_for(lambda: checks() >= 2, e2e.STEP_TIMEOUT, "the activation's check")
        self.desktop.wait_settled(self.main)
        self.assertEqual(checks(), 2)

    def test_a_second_start_shows_the_running_launchers_window_and_ends(self):
        world = self.make_world()
        world.seed_store(dict(QUIET, **e2e.HIDDEN_IN_TRAY))  # hidden in the tray
        first = self.start_launcher(world, tray=True, shown=False)
        self.assertEqual(self.windows(), [])

        second = self.run_launcher()
        self.assertEqual(second.wait(e2e.STEP_TIMEOUT), 0)
        self.main = kvdemo.wait_for(self._main_window, e2e.STEP_TIMEOUT, "the running launcher's window")
        self.assertIsNone(first.poll())

        # A launcher killed outright leaves its socket behind; the next start is not blocked.
        first.send_signal(signal.SIGKILL)
        first.wait(e2e.STEP_TIMEOUT)
        self.assertTrue((world.runtime / "kelvarra-client.socket").exists())
        self.launcher = third = self.run_launcher()
        kvdemo.wait_for(lambda: self.tray_icon(), e2e.START_TIMEOUT, "the new launcher's tray icon")
        fourth = self.run_launcher()
        self.assertEqual(fourth.wait(e2e.STEP_TIMEOUT), 0)
        kvdemo.wait_for(self._main_window, e2e.STEP_TIMEOUT, "the new launcher's window")
        self.assertIsNone(third.poll())

    def test_an_x_tray_shows_the_window_on_a_double_click_only(self):
        world = self.make_world()
        world.seed_store(dict(QUIET, **e2e.HIDDEN_IN_TRAY))  # hidden in the tray
        self.start_launcher(world, tray=True, shown=False)
        icon = kvdemo.wait_for(self.tray_icon, e2e.START_TIMEOUT, "the tray icon")
        before = self.launcher_windows()
        self.desktop.xdotool("mousemove", "--window", icon, "10", "10", "click", "1")
        # Once the icon's menu is open, the click before it has been handled too.
        self.desktop.xdotool("click", "3")
        menu = kvdemo.wait_for(lambda: self.launcher_windows() - before, e2e.STEP_TIMEOUT, "the tray menu")
        self.assertEqual(self.windows(), [])
        self.desktop.xdotool("key", "Escape")
        kvdemo.wait_for(lambda: not self.launcher_windows() & menu, e2e.STEP_TIMEOUT, "the menu to close")
        self.show_from_tray()

    def test_a_window_hidden_in_a_tray_that_goes_away_is_shown(self):
        world = self.make_world()
        world.seed_store(dict(QUIET, **e2e.HIDDEN_IN_TRAY))
        self.start_launcher(world, tray=True, shown=False)
        kvdemo.wait_for(lambda: self.tray_icon(), e2e.START_TIMEOUT, "the tray icon")
        self.assertEqual(self.windows(), [])
        self.desktop.stop_tray()
        kvdemo.wait_for(self._main_window, e2e.STEP_TIMEOUT, "the window back on screen")
        self.assertIsNone(self.launcher.poll())


if __name__ == "__main__":
    unittest.main()
