"""The launcher's own Wine setup, as a player makes it in the real binary: with no Wine
prefix at all the game folder's chooser still opens and takes a folder outside every drive;
the Settings dialog's "Wine" tab stores the prefix and the Wine program, which the next
"Připojit na KvR!" and the next start use, and shows them again; the autostart entry that
the save writes names its program in TryExec=."""

import shlex
import unittest

import e2e_support as e2e
from e2e_support import kvdemo

# Positions on the pages of the Settings dialog: "Základní", then "Wine".
VYBRAT_GAME_FOLDER = (264 + 37, 168 + 10)
WINE_PREFIX = (16 + 100, 28 + 10)
WINE_PROGRAM = (16 + 100, 84 + 10)


class WineTab(e2e.LauncherTestCase):
    def open_settings(self):
        self.press_on_main("F2")
        settings = kvdemo.wait_for(lambda: self.windows("Nastavení"), e2e.STEP_TIMEOUT, "the Settings dialog")[0]
        self.desktop.xdotool("windowactivate", "--sync", settings)
        self.desktop.wait_settled(settings)
        return settings

    def save(self, settings):
        self.click(settings, *e2e.ULOZIT)
        kvdemo.wait_for(lambda: not self.windows("Nastavení"), e2e.STEP_TIMEOUT, "the dialog to close")

    def choose_folder(self, title, folder):
        """Types a folder into the folder chooser of that title and takes it."""
        chooser = kvdemo.wait_for(lambda: self.windows(title), e2e.STEP_TIMEOUT, "the folder chooser")[0]
        self.desktop.xdotool("windowactivate", "--sync", chooser)
        self.desktop.wait_settled(chooser)
        self.desktop.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.desktop.xdotool("type", "--clearmodifiers", str(folder))
        # The first Enter may only close the completion list under the field.
        for _ in range(2):
            self.desktop.xdotool("key", "--clearmodifiers", "Return")
            try:
                kvdemo.wait_for(lambda: not self.windows(title), 10, "the chooser to close")
                return
            except TimeoutError:
                pass
        self.fail(f"the folder chooser did not take {folder}")

    def wine_values(self, world):
        _, keys = e2e.read_registry(world.user_reg)
        return keys.get(e2e.settings_key("wine"))

    def test_wine_tab_and_choosers_reach_a_game_outside_every_drive(self):
        world = self.make_world()
        world.seed_store(e2e.QUIET)
        outside = world.root / "mimo-disky" / "WoW"
        outside.mkdir(parents=True)
        (outside / "wow.exe").touch()
        other_wine = world.root / "lutris" / "runners" / "wine" / "wine-ge-8" / "bin" / "wine"
        other_wine.parent.mkdir(parents=True)
        other_log = world.root / "other-wine.log"
        kvdemo.write_standin(other_wine, other_log)
        # No WINEPREFIX and no ~/.wine: no drive maps anything yet.
        self.start_launcher(world, env={"WINEPREFIX": None})

        settings = self.open_settings()
        self.on_page(settings, VYBRAT_GAME_FOLDER)
        self.choose_folder("Vyberte složku s WoW", outside)
        self.desktop.xdotool("windowactivate", "--sync", settings)
        self.desktop.xdotool("key", "--clearmodifiers", "ctrl+Tab", "ctrl+Tab")  # to "Wine"
        self.desktop.wait_settled(settings)
        self.type_into(settings, WINE_PREFIX, str(world.prefix))
        self.type_into(settings, WINE_PROGRAM, str(other_wine))
        self.save(settings)

        _, keys = e2e.read_registry(world.user_reg)
        self.assertEqual(keys[e2e.settings_key("wow")]["umístění"], f"{outside}/")
        self.assertEqual(self.wine_values(world), {"Prefix": str(world.prefix), "Program": str(other_wine)})
        entry = dict(line.split("=", 1) for line in
                     (world.config / "autostart" / "ClientKvR.desktop").read_text().splitlines() if "=" in line)
        self.assertEqual(entry["TryExec"], shlex.split(entry["Exec"])[0])

        # The stored program starts the game at once, and again after the next start.
        for run in ("saved", "restarted"):
            with self.subTest(run=run):
                self.click_connect()
                calls = kvdemo.wait_for(lambda: kvdemo.recorded_calls(other_log), e2e.STEP_TIMEOUT,
                                        "the stored Wine program to start the game")
                self.assertEqual(calls[-1][1], str(outside / "wow.exe"))
                self.assertEqual(world.started(), [])  # not the wine on PATH
                other_log.unlink()
                if run == "saved":
                    self.assertEqual(self.close_by_konec(), 0)
                    self.launcher = self.run_launcher()
                    self.main = kvdemo.wait_for(self._main_window, e2e.START_TIMEOUT, "the main window",
                                                self.launcher)

        # The tab shows what is stored: saving it untouched keeps both values.
        self.save(self.open_settings())
        self.assertEqual(self.wine_values(world), {"Prefix": str(world.prefix), "Program": str(other_wine)})


if __name__ == "__main__":
    unittest.main()
