"""An add-on pack installer served slowly: while it arrives the window is painted and its
progress bar moves, no command of the launcher runs (nor a second start's request), and the
desktop can end it all: the window manager's close cancels the download and closes as usual,
the session's end cancels it and ends as a session end does. A partial file left by a killed
run is gone after a start."""

import signal
import unittest

import e2e_support as e2e
from e2e_support import kvdemo

INSTALLER = "/client/KvRClientPack.exe"
PARTIAL = "aktualizacePack.exe.tmp-*"
# Served at 16 KiB/s: this one takes a minute, the bar moving a step every 13 s.
SMALL = 1 << 20
# This one takes over four minutes: longer than any test waits.
LARGE = 4 << 20
PANEL_HEIGHT = 18  # the status panel at the window's bottom, with the progress bar
MENU_BAR = e2e.MENU_BAR
# How long the launcher may take to end after the window manager's close.
CLOSE_BOUND = 2.0


class InstallerDownload(e2e.LauncherTestCase):
    def start_download(self, size, stale=(), tray=False):
        """A saved store that checks for updates at activation, a signed pack 1.3 over the
        installed 1.0 served slowly, and Yes to its offer; returns once the installer's partial
        file is being written. The files `stale` are put into the temp folder before the start."""
        world = self.make_world(pack_installed="1.0")
        trusted = world.publish_signed_pack("1.3", world.root / "keys", size=size)
        world.seed_store({"CheckBox2": {"Boolean": 1}, "CheckBox5": {"Boolean": 1},
                          "wow": {"umístění": e2e.GAME_FOLDER}, "aktualizace": {"PublicKey": trusted}})
        self.temp = world.cache / "kelvarra-client" / "Temp"
        self.temp.mkdir(parents=True, mode=0o700)
        for name in stale:
            (self.temp / name).write_bytes(b"MZ half an installer")
        self.start_launcher(world, tray=tray)
        self.temp_at_start = sorted(p.name for p in self.temp.iterdir())
        world.serve(INSTALLER, "slow")
        self.answer(self.wait_question(), yes=True)
        kvdemo.wait_for(lambda: list(self.temp.glob(PARTIAL)), e2e.STEP_TIMEOUT, "the partial installer",
                        self.launcher)
        self.store_before = world.user_reg.read_bytes()
        return world

    def status_panel(self):
        size = self.geometry(self.main)
        return self.region((0, size["HEIGHT"] - PANEL_HEIGHT, size["WIDTH"], PANEL_HEIGHT))

    def assert_download_cancelled(self, world):
        self.assertEqual(list(self.temp.glob(PARTIAL)), [])
        self.assertFalse((self.temp / "aktualizacePack.exe").exists())
        self.assertEqual(self.requested(world, INSTALLER + ".minisig"), [])
        self.assertEqual(world.started(), [])
        self.assertIn("cancelled: http://kelvarra.cz" + INSTALLER, world.log.read_text())

    def test_the_bar_moves_while_the_installer_arrives_and_a_partial_file_of_a_killed_run_is_gone(self):
        # What a run killed mid-download left, and a file of the folder that is no partial one.
        world = self.start_download(SMALL, stale=("aktualizace.exe.tmp-Ab3xYz", "notes.tmp-1"))
        self.assertEqual(self.temp_at_start, ["notes.tmp-1"])

        first = self.status_panel()
        kvdemo.wait_for(lambda: self.status_panel() != first, e2e.STEP_TIMEOUT, "the progress bar to move",
                        self.launcher)
        # It moved while the installer was still arriving.
        self.assertEqual(self.requested(world, INSTALLER + ".minisig"), [])
        self.assertTrue(list(self.temp.glob(PARTIAL)))

    def test_the_window_repaints_runs_no_command_and_closes_at_once_from_the_window_manager(self):
        world = self.start_download(LARGE)
        windows_before = self.launcher_windows()
        menu_bar = self.region(MENU_BAR)

        # Commands from the keyboard and the mouse: Settings (F2), "Nápověda" (F1), "Připojit na
        # KvR!" (which would start the game).
        self.press_on_main("F2")
        self.desktop.xdotool("key", "--clearmodifiers", "F1")
        self.click_connect()
        # A second start meanwhile asks for the window and ends; the request is dropped.
        self.assertEqual(self.run_launcher().wait(e2e.STEP_TIMEOUT), 0)

        # A spot covered by another window and uncovered again is painted anew; the keys and
        # the click came before, so they have been dealt with by then.
        position = self.geometry(self.main)
        cover = self.cover(position["X"], position["Y"])
        kvdemo.wait_for(lambda: self.region(MENU_BAR) != menu_bar, e2e.STEP_TIMEOUT, "the cover")
        kvdemo.stop_process(cover)
        kvdemo.wait_for(lambda: self.region(MENU_BAR) == menu_bar, e2e.STEP_TIMEOUT, "the spot to be repainted",
                        self.launcher)

        self.assertEqual(self.launcher_windows(), windows_before, "no dialog or menu was opened")
        self.assertEqual(world.user_reg.read_bytes(), self.store_before, "no close stored anything")
        self.assertIsNone(self.launcher.poll())

        # The window manager's close key.
        placement = self.frame(self.main)[0]
        self.desktop.xdotool("windowactivate", "--sync", self.main)
        self.assert_ends_within(CLOSE_BOUND, lambda: self.desktop.xdotool("key", "--clearmodifiers", "alt+F4"))
        self.assert_download_cancelled(world)
        self.assert_placement_stored(world, placement)

    def test_konec_and_ctrl_f4_close_at_once_as_the_title_bar_does(self):
        for way in ("Konec", "Ctrl+F4", "the tray's Konec"):
            with self.subTest(way):
                world = self.start_download(LARGE, tray=way == "the tray's Konec")
                placement = self.frame(self.main)[0]
                if way == "Ctrl+F4":
                    self.assert_ends_within(CLOSE_BOUND, lambda: self.press_on_main("ctrl+F4"))
                else:
                    # The menu ("Menu" or the tray's) opens meanwhile; its last item is "Konec".
                    before = self.launcher_windows()
                    if way == "Konec":
                        self.click(self.main, 18, 12)
                    else:
                        self.click_tray_icon(button=3)
                    kvdemo.wait_for(lambda: self.launcher_windows() != before, e2e.STEP_TIMEOUT, "the menu")
                    self.assert_ends_within(CLOSE_BOUND, lambda: self.desktop.xdotool("key", "--clearmodifiers",
                                                                                      "Up", "Return"))
                self.assert_download_cancelled(world)
                self.assert_placement_stored(world, placement)

    def test_the_session_end_cancels_the_download_and_stores_nothing(self):
        for ending in ("signal", "display"):
            with self.subTest(ending):
                world = self.start_download(LARGE)
                if ending == "signal":
                    self.launcher.send_signal(signal.SIGTERM)
                    self.assertEqual(self.launcher.wait(e2e.STEP_TIMEOUT), -signal.SIGTERM)
                else:
                    kvdemo.stop_process(self.desktop.xvfb)
                    self.assertEqual(self.launcher.wait(e2e.STEP_TIMEOUT), 1)
                self.assert_download_cancelled(world)
                self.assertEqual(world.user_reg.read_bytes(), self.store_before)

    # ---- helpers -----------------------------------------------------------------------

    def launcher_windows(self):
        """Every X window of the launcher, shown or not (a dialog or menu gets one when it
        first opens)."""
        return sorted(self.desktop.xdotool("search", "--pid", str(self.launcher.pid)).split())


if __name__ == "__main__":
    unittest.main()
