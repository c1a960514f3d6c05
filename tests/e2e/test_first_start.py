"""A new player's first start: the update check at the first activation, the pack question,
"Konec", and what the store holds afterwards."""

import os
import stat
import unittest

import e2e_support as e2e
from e2e_support import kvdemo

# How long a start with a store that delivers nothing may take to show its error box.
FIFO_BOUND = 30


class FirstStart(e2e.LauncherTestCase):
    def test_first_start_checks_asks_and_stores_on_konec(self):
        world = self.make_world()  # installed pack 1.0, no store at all
        self.assertFalse(world.user_reg.exists())
        self.start_launcher(world)

        # Never saved: the first activation runs the client check, which ends with the pack check.
        box = self.wait_question()
        requests = world.requests()
        client = [i for i, r in enumerate(requests) if r in self.requested(world, "/client/linux/aktualizace.txt")]
        pack = [i for i, r in enumerate(requests) if r in self.requested(world, "/client/aktualizacePack.txt")]
        self.assertEqual(len(client), 1, requests)
        self.assertEqual(len(pack), 1, requests)
        self.assertLess(client[0], pack[0])

        self.answer(box, yes=False)
        self.assertEqual(self.close_by_konec(), 0)

        # No only closed the box: nothing fetched or started, and no second activation.
        self.assertEqual(self.requested(world, "/client/KvRClientPack.exe"), [])
        self.assertEqual(len(self.requested(world, "/client/linux/aktualizace.txt")), 1)
        self.assertEqual(world.started(), [])

        first_line, keys = e2e.read_registry(world.user_reg)
        self.assertEqual(first_line, "WINE REGISTRY Version 2")
        self.assertEqual(keys[e2e.settings_key("umístění")]["umístění"], e2e.windows_path(e2e.BINARY))
        self.assertEqual(keys[e2e.settings_key()]["počet"], 0)
        # The form's own placement, since nothing was stored before.
        self.assertEqual(keys[e2e.settings_key("Form")],
                         {"Top": 169, "Left": 408, "Height": 292, "Width": 346, "Maximized": 0})
        # The umlauts are stored as \x escapes, as Wine writes them.
        raw = world.user_reg.read_text(encoding="utf-8")
        self.assertIn('"um\\x00edst\\x011bn\\x00ed"=', raw)

    def test_a_store_that_is_a_pipe_gives_the_read_error_and_a_window(self):
        world = self.make_world()
        world.user_reg.parent.mkdir(parents=True)
        os.mkfifo(world.user_reg)  # nobody ever writes to it
        self.start_launcher(world, shown=False)

        # The store's read error in the application's error box (one for each window that reads
        # the store), before the main window is shown ...
        box = kvdemo.wait_for(self.windows, FIFO_BOUND, "the read error's box", self.launcher)[0]
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", self.xprop(box, "_NET_WM_WINDOW_TYPE"))

        def main_once_boxes_are_answered():
            main = self._main_window()
            for box in [] if main else self.windows():
                self.desktop.xdotool("windowactivate", "--sync", box)
                self.desktop.xdotool("key", "--clearmodifiers", "Return")
            return main

        # ... and then the main window; the pipe is left as it is.
        self.main = kvdemo.wait_for(main_once_boxes_are_answered, e2e.STEP_TIMEOUT, "the main window",
                                    self.launcher)
        self.assertTrue(stat.S_ISFIFO(os.stat(world.user_reg).st_mode))
        self.assertIsNone(self.launcher.poll())


if __name__ == "__main__":
    unittest.main()
