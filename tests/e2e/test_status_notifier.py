"""The tray icon with a StatusNotifier host (KDE Plasma, AppIndicator and most panels today), on
an X desktop without an X tray: the item with the program's name and icon, a click that shows
the window hidden in the tray, the menu's commands, a panel that goes and comes back, a panel
that goes while its watcher stays (as on Plasma), and one that starts after the launcher. The
host is a small watcher on a private session bus (status_notifier.py)."""

import shutil
import unittest

import e2e_support as e2e
from e2e_support import kvdemo
from status_notifier import StatusNotifierDesktop

HIDDEN = dict(e2e.QUIET, **e2e.HIDDEN_IN_TRAY)


class StatusNotifierTray(e2e.LauncherTestCase):
    def start(self, world, **panel):
        """The launcher, hidden in the tray of a StatusNotifier host (StatusNotifierDesktop's
        options in `panel`); returns its item."""
        self.panel = StatusNotifierDesktop(**panel)
        self.addCleanup(self.panel.stop)
        self.start_launcher(world, env={"DBUS_SESSION_BUS_ADDRESS": self.panel.address}, shown=False)
        item = self.panel.wait_item(self.launcher)
        self.assertEqual(self.windows(), [])
        return item

    def wait_shown(self, what, bound=e2e.STEP_TIMEOUT):
        self.main = kvdemo.wait_for(self._main_window, bound, what, self.launcher)

    def withdrawn(self):
        """Whether the main window is hidden (in the tray), not only minimised."""
        state = self.xprop(self.main, "WM_STATE")
        return "Normal" not in state and "Iconic" not in state

    def hides_to_a_panel_that_comes(self):
        """Starts the panel; its item comes, minimising hides to it and its click shows the
        window again."""
        self.panel.start_watcher()
        item = self.panel.wait_item(self.launcher)
        self.desktop.xdotool("windowminimize", self.main)
        kvdemo.wait_for(self.withdrawn, e2e.STEP_TIMEOUT, "the window to go to the tray")
        self.panel.activate(item)
        self.wait_shown("the window after the click")

    def test_the_item_carries_the_programs_name_and_icon_and_its_click_shows_the_window(self):
        world = self.make_world(pack_installed="1.2")  # checks find nothing new: no question box
        world.seed_store(dict(HIDDEN, CheckBox5={"Boolean": 1}))  # a check at every activation
        # The icon where the package installs it (hicolor), in the world's data folder.
        icons = world.root / "data" / "icons" / "hicolor" / "scalable" / "apps"
        icons.mkdir(parents=True)
        shutil.copy(e2e.SOURCE_DIR / "resources" / "kelvarra-client.svg", icons)
        item = self.start(world)

        properties = self.panel.item_properties(item)
        self.assertEqual(properties["Id"], "kelvarra-client")
        self.assertEqual(properties["Title"], "kelvarra-client")
        self.assertEqual(properties["IconName"], "kelvarra-client")
        self.assertTrue(properties["IconPixmap"])  # the pictures too, for a host without the theme
        self.assertEqual(properties["ToolTip"][2], "Kelvarra- client")

        # A click, the only gesture such a host has, shows the window: its first activation,
        # which runs the update check once.
        self.panel.activate(item)
        self.wait_shown("the window after the click")
        checks = lambda: len(self.requested(world, "/client/linux/aktualizace.txt"))
        kvdemo.wait_for(lambda: checks() == 1, e2e.STEP_TIMEOUT, "the first activation's check")
        self.desktop.wait_settled(self.main)
        self.assertEqual(checks(), 1)

    def test_the_menu_shows_the_window_and_connects(self):
        world = self.make_world()
        world.seed_store(HIDDEN)
        item = self.start(world)
        self.panel.click_menu_entry(item, "Zobrazit")
        self.wait_shown("the window after Zobrazit")

        self.panel.click_menu_entry(item, "Připojit na KvR")
        started = kvdemo.wait_for(world.started, e2e.STEP_TIMEOUT, "the game to be started")
        self.assertEqual([program for _, program in started], ["C:\\Games\\World of Warcraft\\wow.exe"])
        self.assertEqual((world.game / "realmlist.wtf").read_bytes(), b"set realmlist kelvarra.cz")

    def test_a_panel_that_goes_shows_the_window_and_one_that_comes_takes_it_again(self):
        world = self.make_world()
        world.seed_store(HIDDEN)
        self.start(world)
        self.panel.stop_watcher()
        self.wait_shown("the window after the panel went")
        self.assertIsNone(self.launcher.poll())

        # Without a tray, minimising leaves the window on the task bar.
        self.desktop.xdotool("windowminimize", self.main)
        kvdemo.wait_for(lambda: "Iconic" in self.xprop(self.main, "WM_STATE"), e2e.STEP_TIMEOUT,
                        "the window to be minimised")
        self.desktop.xdotool("windowactivate", "--sync", self.main)

        # A panel that comes gets the item again, and minimising hides to it again.
        self.hides_to_a_panel_that_comes()

    def test_a_panel_that_goes_while_its_watcher_stays_shows_the_window_within_2_s(self):
        world = self.make_world()
        world.seed_store(HIDDEN)
        self.start(world, plasma=True)
        self.panel.stop_host()
        self.assertTrue(self.panel.host_registered())  # the watcher still counts the host
        self.wait_shown("the window after the host went", bound=2)

    def test_a_panel_that_starts_after_the_launcher_gets_the_item_and_minimising_hides_to_it(self):
        world = self.make_world()
        world.seed_store(dict(e2e.QUIET, CheckBox7={"Boolean": 1}))  # minimise to the tray
        self.panel = StatusNotifierDesktop(started=False)
        self.addCleanup(self.panel.stop)
        self.start_launcher(world, env={"DBUS_SESSION_BUS_ADDRESS": self.panel.address})

        self.hides_to_a_panel_that_comes()


if __name__ == "__main__":
    unittest.main()
