"""The windowing system the launcher runs on: X11 where DISPLAY is set, also on a Wayland
desktop (XWayland); native Wayland on request or where only Wayland is there, on Weston's
headless compositor; no display at all, said in one line with exit code 1; and a second start
that brings a minimised window back under each X11 window manager tried."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import e2e_support as e2e
from e2e_support import kvdemo
from status_notifier import StatusNotifierDesktop

QUIET = dict(e2e.QUIET, RadioButton1={"Boolean": 1})  # the news page at start
# What Qt prints when it connects to a signal of its X11 tray code on another platform.
X11_TRAY_WARNING = "systemTrayWindowChanged"


def free_x_display():
    """A display number that no X server uses."""
    number = 5000
    while Path(f"/tmp/.X11-unix/X{number}").exists() or Path(f"/tmp/.X{number}-lock").exists():
        number += 1
    return f":{number}"


class NoDisplay(unittest.TestCase):
    def test_without_a_usable_display_it_says_so_in_one_line_and_ends_with_1(self):
        runtime = Path(self.enterContext(tempfile.TemporaryDirectory()))
        dead = free_x_display()
        cases = [  # (environment, what the line names)
            ({}, "neither DISPLAY nor WAYLAND_DISPLAY is set"),
            ({"DISPLAY": dead}, f"cannot open X display {dead}"),
            ({"WAYLAND_DISPLAY": "kv-none"}, f"cannot connect to Wayland display {runtime}/kv-none"),
            ({"DISPLAY": dead, "WAYLAND_DISPLAY": "kv-none"}, f"cannot open X display {dead}; cannot connect"),
            ({"QT_QPA_PLATFORM": "wayland"}, "QT_QPA_PLATFORM=wayland: cannot connect to Wayland display"),
            ({"QT_QPA_PLATFORM": "xcb", "DISPLAY": dead}, f"QT_QPA_PLATFORM=xcb: cannot open X display {dead}"),
        ]
        for changes, said in cases:
            with self.subTest(changes):
                env = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM")}
                env.update(XDG_RUNTIME_DIR=str(runtime), XDG_STATE_HOME=str(runtime / "state"), **changes)
                run = subprocess.run([str(e2e.BINARY)], env=env, capture_output=True, text=True,
                                     timeout=e2e.STEP_TIMEOUT, stdin=subprocess.DEVNULL)
                self.assertEqual(run.returncode, 1, run.stderr)
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertIn("Chybí grafické prostředí (", lines[0])
                self.assertIn(" / no display: " + said, lines[0])
                # The same line in the log, for whoever helps.
                log = runtime / "state" / "kelvarra-client" / "kelvarra-client.log"
                self.assertIn(said, log.read_text().splitlines()[-1])


class CommandLine(unittest.TestCase):
    def test_an_unknown_option_ends_with_one_line_and_2_while_qts_own_options_are_taken(self):
        runtime = Path(self.enterContext(tempfile.TemporaryDirectory()))
        desktop = kvdemo.Desktop()
        self.addCleanup(desktop.stop)
        env = dict(os.environ, DISPLAY=desktop.display, XDG_RUNTIME_DIR=str(runtime),
                   XDG_STATE_HOME=str(runtime / "state"), XDG_CONFIG_HOME=str(runtime / "config"))
        cases = [  # (arguments, the option the line names)
            (["-h"], "-h"),
            (["--bogus"], "--bogus"),
            (["game.exe", "-x"], "-x"),
            # Qt takes its own options (with their values) before the launcher looks.
            (["-style", "Fusion", "-reverse", "-display", desktop.display, "-h"], "-h"),
        ]
        for arguments, named in cases:
            with self.subTest(arguments):
                run = subprocess.run([str(e2e.BINARY), *arguments], env=env, capture_output=True, text=True,
                                     timeout=e2e.STEP_TIMEOUT, stdin=subprocess.DEVNULL)
                self.assertEqual(run.returncode, 2, run.stderr)
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertIn(f"unknown option {named} ", lines[0])
                self.assertIn("Použití: kelvarra-client [--help | --version]", lines[0])
                self.assertFalse((runtime / "kelvarra-client.socket").exists(), "no window was started")


class WindowManagers(e2e.LauncherTestCase):
    def test_a_second_start_restores_a_minimised_window_and_raises_it_under_each_window_manager(self):
        for wm in ("openbox", "mutter"):  # mutter: GNOME's, with the launcher on its XWayland
            with self.subTest(wm):
                world = self.make_world()
                world.seed_store(QUIET)
                self.start_launcher(world, desktop={"wm": wm})
                self.desktop.xdotool("windowminimize", self.main)
                kvdemo.wait_for(lambda: "Iconic" in self.xprop(self.main, "WM_STATE"), e2e.STEP_TIMEOUT,
                                "the window to be minimised")
                second = self.run_launcher()
                self.assertEqual(second.wait(e2e.STEP_TIMEOUT), 0)
                kvdemo.wait_for(lambda: "Normal" in self.xprop(self.main, "WM_STATE"), e2e.STEP_TIMEOUT,
                                "the window restored", self.launcher)
                kvdemo.wait_for(lambda: self.active_window() == self.main, e2e.STEP_TIMEOUT,
                                "the window in front", self.launcher)
                self.doCleanups()


class Wayland(e2e.LauncherTestCase):
    def start_on(self, world, env, x11=False, panel=False):
        """Weston, a web server, maybe a StatusNotifier panel (with `panel` "later", its bus
        alone until start_watcher) and an X desktop, and the launcher with `env` on top of the
        Wayland session's environment; returns once it listens."""
        self.weston = e2e.Weston(world.runtime)
        self.addCleanup(self.weston.stop)
        session = {"WAYLAND_DISPLAY": self.weston.SOCKET, "XDG_SESSION_TYPE": "wayland"}
        if panel:
            self.panel = StatusNotifierDesktop(started=panel != "later")
            self.addCleanup(self.panel.stop)
            session["DBUS_SESSION_BUS_ADDRESS"] = self.panel.address
        self.start_launcher(world, env=dict(session, **env), shown=False, x11=x11)

    def wait_news_page(self, shown=True):
        kvdemo.wait_for(lambda: self.weston.shows_news_page() == shown, e2e.START_TIMEOUT,
                        "the window on the Wayland screen" if shown else "the window to go", self.launcher)

    def test_on_a_wayland_desktop_with_xwayland_it_runs_on_x11(self):
        world = self.make_world()
        world.seed_store(QUIET)
        self.start_on(world, {}, x11=True)
        kvdemo.wait_for(self._main_window, e2e.START_TIMEOUT, "the main window on X", self.launcher)
        self.assertFalse(self.weston.shows_news_page())

    def test_native_wayland_shows_the_window_connects_from_the_tray_and_a_second_start_shows_it(self):
        world = self.make_world()
        world.seed_store(dict(QUIET, CheckBox7={"Boolean": 1}))  # minimise to the tray
        self.start_on(world, {"QT_QPA_PLATFORM": "wayland"}, panel=True)
        item = self.panel.wait_item(self.launcher)
        self.wait_news_page()

        self.panel.click_menu_entry(item, "Připojit na KvR")
        started = kvdemo.wait_for(world.started, e2e.STEP_TIMEOUT, "the game to be started")
        self.assertEqual([program for _, program in started], ["C:\\Games\\World of Warcraft\\wow.exe"])

        # Hidden in the tray, then a second start asks for the window and ends.
        self.panel.click_menu_entry(item, "Shovat")
        self.wait_news_page(shown=False)
        second = self.run_launcher()
        self.assertEqual(second.wait(e2e.STEP_TIMEOUT), 0)
        self.wait_news_page()
        self.assertIsNone(self.launcher.poll())

    def test_native_wayland_takes_a_panel_that_starts_after_the_launcher(self):
        world = self.make_world()
        world.seed_store(dict(QUIET, CheckBox7={"Boolean": 1}))  # minimise to the tray
        self.start_on(world, {"QT_QPA_PLATFORM": "wayland"}, panel="later")  # as sway with waybar at login
        self.wait_news_page()
        self.panel.start_watcher()
        item = self.panel.wait_item(self.launcher)
        self.panel.click_menu_entry(item, "Shovat")
        self.wait_news_page(shown=False)
        self.panel.activate(item)
        self.wait_news_page()

    def test_with_only_wayland_it_runs_there_without_a_tray_and_without_x11_warnings(self):
        world = self.make_world()
        world.seed_store(QUIET)
        self.start_on(world, {})  # no DISPLAY, no StatusNotifier host
        self.wait_news_page()
        second = self.run_launcher()
        self.assertEqual(second.wait(e2e.STEP_TIMEOUT), 0)
        self.assertIsNone(self.launcher.poll())
        self.assertNotIn(X11_TRAY_WARNING, (world.root / "launcher.log").read_text())


if __name__ == "__main__":
    unittest.main()
