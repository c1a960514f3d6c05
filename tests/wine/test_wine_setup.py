"""Where and with what the launcher starts the game under real Wine (64-bit): a game kept in a
Wine prefix of its own (as Lutris, Bottles and Heroic keep one) runs in that prefix, with no
~/.wine made; a game that this machine's Wine cannot start is told in a box and the log, and
the launcher stays open."""

import shutil
import unittest
from pathlib import Path

import wine_support as wine
from wine_support import e2e, kvdemo


def saved_settings(game_folder):
    return {"CheckBox2": {"Boolean": 1}, "CheckBox4": {"Boolean": 1}, "CheckBox5": {"Boolean": 0},
            "wow": {"umístění": game_folder}}


class WineSetup(wine.WineTestCase):
    def test_a_game_folder_inside_a_prefix_of_its_own_runs_in_that_prefix(self):
        world = self.make_wine_world()
        # A second prefix, where another launcher keeps the game; the launcher's own prefix
        # (no WINEPREFIX, nothing stored: ~/.wine) does not exist.
        own = world.root / "Games" / "world-of-warcraft"
        wine.copy_prefix(wine.cached_prefix(self.arch), own)
        self.addCleanup(wine.end_wine, own, world.root)
        home_wine = world.root / ".wine"  # should a Wine make one after all, it ends too
        self.addCleanup(lambda: home_wine.exists() and wine.end_wine(home_wine, world.root))
        game = self.install_game(own / "drive_c" / "Hry" / "WoW")
        world.seed_store(saved_settings(f"{game}/"))
        self.start_launcher(world, env={"WINEPREFIX": None})
        self.click_connect()

        report = self.assert_game_ran(world, game, "C:\\Hry\\WoW\\wow.exe", "kelvarra.cz")
        self.assertEqual(Path(report["cdrive"]).resolve(), (own / "drive_c").resolve(), report["cdrive"])
        self.assertFalse((world.root / ".wine").exists(), "Wine made a prefix in the home folder")
        # CloseAfterLaunch holds for a game that started.
        kvdemo.wait_for(lambda: self.launcher.poll() is not None, e2e.STEP_TIMEOUT, "the launcher to end")

    def test_a_32_bit_game_on_a_wine_without_its_32_bit_part_is_told(self):
        if Path("/usr/lib/wine/wine").exists():
            self.skipTest("this machine's Wine has its 32-bit part (wine32)")
        if not wine.game_program(32).exists():
            self.skipTest(f"no 32-bit test game: {wine.COMPILERS[32]} was not found at configure time")
        world = self.make_world(wine_standin=False)
        shutil.copyfile(wine.game_program(32), world.game / "wow.exe")
        world.seed_store(saved_settings(e2e.GAME_FOLDER))
        self.start_launcher(world)
        self.check_told(world, "hra je 32bitový program a Wine", "nemá 32bitovou část",
                        "wine32:i386")

    def test_no_wine_on_the_path_is_told(self):
        world = self.make_world(wine_standin=False)
        shutil.copyfile(wine.game_program(64), world.game / "wow.exe")
        world.seed_store(saved_settings(e2e.GAME_FOLDER))
        self.start_launcher(world, env={"PATH": str(world.bin)})  # nothing in it
        self.check_told(world, "program Wine (wine) nebyl nalezen", "Nainstalujte Wine")

    def check_told(self, world, *told):
        """"Připojit na KvR!" shows the box, the log says the same, the realmlist files are
        written, and the launcher, set to close after the start, stays open."""
        self.click_connect()
        box = self.wait_question()
        log = kvdemo.wait_for(lambda: world.log.exists() and world.log.read_text(encoding="utf-8"),
                              e2e.STEP_TIMEOUT, "the log")
        for text in told:
            self.assertIn(text, log)
        for name in ("realmlist.wtf", "WoW473519.wtf"):
            self.assertEqual((world.game / name).read_bytes(), b"set realmlist kelvarra.cz", name)
        self.answer(box, yes=True)
        self.assertIsNone(self.launcher.poll())
        self.assertEqual(self.windows(), [self.main])
        self.assertFalse((world.game / "report.txt").exists())
        self.assertEqual(self.close_by_konec(), 0)


if __name__ == "__main__":
    wine.main()
