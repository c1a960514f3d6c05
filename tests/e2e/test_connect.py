""""Připojit na KvR!" on a saved setup: both realmlist files point at kelvarra.cz and the
game is started through Wine from the launcher's current directory."""

import os
import unittest

import e2e_support as e2e
from e2e_support import kvdemo

REALMLIST = b"set realmlist kelvarra.cz"


class Connect(e2e.LauncherTestCase):
    def connect(self, close_after_launch):
        world = self.make_world()
        world.seed_store({
            "CheckBox2": {"Boolean": 1},  # saved once: the stored game folder counts
            "CheckBox4": {"Boolean": close_after_launch},
            "CheckBox5": {"Boolean": 0},  # no update checks, so no question box
            "wow": {"umístění": e2e.GAME_FOLDER},
        })
        self.start_launcher(world)
        self.click_connect()

        started = kvdemo.wait_for(world.started, e2e.STEP_TIMEOUT, "the game to be started")
        self.assertEqual(len(started), 1, started)
        cwd, program = started[0]
        self.assertEqual(program, "C:\\Games\\World of Warcraft\\wow.exe")
        self.assertTrue(os.path.samefile(cwd, kvdemo.DIST), cwd)
        for name in ("realmlist.wtf", "WoW473519.wtf"):
            self.assertEqual((world.game / name).read_bytes(), REALMLIST, name)
        self.assertEqual(self.question_boxes(), [])
        self.assertEqual(world.requests(), [])  # no start page, no update check
        return world

    def test_connect_writes_both_files_and_starts_the_game(self):
        self.connect(close_after_launch=0)
        self.assertIsNone(self.launcher.poll())  # stays open
        self.assertEqual(self.close_by_konec(), 0)

    def test_connect_with_close_after_launch_ends_the_launcher(self):
        world = self.connect(close_after_launch=1)
        kvdemo.wait_for(lambda: self.launcher.poll() is not None, e2e.STEP_TIMEOUT, "the launcher to end")
        self.assertEqual(self.launcher.returncode, 0)
        # The close path stored the placement.
        _, keys = e2e.read_registry(world.user_reg)
        self.assertIn("Maximized", keys[e2e.settings_key("Form")])


if __name__ == "__main__":
    unittest.main()
