"""The launcher's main job with real Wine (64-bit prefix): the game folder comes from the
prefix's installer record, the realmlist files are written and the test game, started
under Wine, sees them beside it; server entries on another drive and as a Linux path; a
game folder with Czech letters under any locale; and a game that outlives the launcher."""

import os
import select
import subprocess

import wine_support as wine
from wine_support import e2e, kvdemo

LOCALE_VARIABLES = ("LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LC_COLLATE")


def saved_settings(game_folder, close_after_launch=0):
    return {"CheckBox2": {"Boolean": 1}, "CheckBox4": {"Boolean": close_after_launch},
            "CheckBox5": {"Boolean": 0}, "wow": {"umístění": game_folder}}


class WineGame(wine.WineTestCase):
    def test_first_start_takes_the_installer_record_and_the_game_sees_the_realmlist(self):
        # Written by reg add /reg:32: the 32-bit view of a 64-bit prefix.
        self.check_first_start("Software\\\\Wow6432Node\\\\Blizzard Entertainment\\\\World of Warcraft")

    def test_server_entries_on_another_drive_and_as_a_linux_path(self):
        world = self.make_wine_world()
        (world.prefix / "dosdevices" / "d:").symlink_to(world.root / "disk-d")
        linux_game = world.root / "linux games" / "wow"
        # (entry's File, the folder it is in, the Windows path the game runs from)
        cases = [
            ("D:\\Hra\\wow.exe", world.root / "disk-d" / "Hra", "D:\\Hra\\wow.exe"),
            (str(linux_game / "wow.exe"), linux_game, e2e.windows_path(linux_game / "wow.exe")),
        ]
        entries = {f"Listview{i}": {"name": f"Realm {i}", "server": f"realm{i}.example", "file": file}
                   for i, (file, _, _) in enumerate(cases)}
        world.seed_store({"": {"počet": len(cases)}, **entries, **saved_settings(wine.INSTALL_PATH)})
        for _, folder, _ in cases:
            self.install_game(folder)
        self.start_launcher(world)
        for i, (file, folder, exe) in enumerate(cases):
            with self.subTest(file=file):
                self.choose_server(len(cases) - 1 - i)
                self.assert_game_ran(world, folder, exe, f"realm{i}.example")
        self.assertIsNone(self.launcher.poll())  # a server of the list leaves the launcher open

    def test_game_folder_with_czech_letters_under_any_locale(self):
        # Without a UTF-8 locale Wine would decode the path it is given as ASCII and not
        # find the game.
        folder = "C:\\Hry\\Světy WoW\\"
        locales = {"C.UTF-8": {"LANG": "C.UTF-8"}, "none": {}}
        for name, locale in locales.items():
            with self.subTest(locale=name):
                world = self.make_wine_world()
                game = self.install_game(world.prefix / "drive_c" / "Hry" / "Světy WoW")
                world.seed_store(saved_settings(folder))
                env = dict.fromkeys(LOCALE_VARIABLES)
                env.update(locale)
                self.start_launcher(world, env=env)
                self.click_connect()
                self.assert_game_ran(world, game, folder + "wow.exe", "kelvarra.cz")
                self.doCleanups()  # this launcher, desktop and prefix end before the next

    def test_close_after_launch_ends_the_launcher_and_the_game_keeps_running(self):
        world = self.make_wine_world()
        world.seed_store(saved_settings(wine.INSTALL_PATH, close_after_launch=1))
        (world.game / "hold").touch()
        self.start_launcher(world, stdout=subprocess.PIPE)
        self.addCleanup(self.launcher.stdout.close)
        self.click_connect()
        kvdemo.wait_for(lambda: self.launcher.poll() is not None, e2e.STEP_TIMEOUT, "the launcher to end")
        self.assertEqual(self.launcher.returncode, 0)
        self.assert_game_ran(world, world.game, wine.INSTALL_PATH + "wow.exe", "kelvarra.cz")

        # The game holds none of the launcher's output: a reader of it is done now.
        self.assertTrue(self.output_ends(self.launcher.stdout), "the launcher's output is held open")
        self.assertFalse((world.game / "released").exists())  # still running
        (world.game / "hold").unlink()
        kvdemo.wait_for(lambda: (world.game / "released").exists(), wine.GAME_BOUND, "the game to end")

    @staticmethod
    def output_ends(pipe):
        """Reads a pipe to its end; False when it is still open after a generous bound."""
        while select.select([pipe], [], [], e2e.STEP_TIMEOUT)[0]:
            if not os.read(pipe.fileno(), 65536):
                return True
        return False


if __name__ == "__main__":
    wine.main("win64")
