"""A player adds a server in the Settings dialog, saves, and plays on it from the Servery
menu: the list is stored, the menu offers it, and its realmlist and game are used."""

import unittest

import e2e_support as e2e
from e2e_support import kvdemo

# Positions on the "Servery" page of the Settings dialog.
PRIDAT = (8 + 37, 224 + 12)
EDIT2 = (2 + 40, 186 + 10)
EDIT3 = (89 + 48, 186 + 10)


class SettingsServers(e2e.LauncherTestCase):
    def test_added_server_is_stored_listed_and_played(self):
        world = self.make_world()
        world.seed_store({
            "CheckBox2": {"Boolean": 1},
            "CheckBox5": {"Boolean": 0},  # no update checks, so no question box
            "wow": {"umístění": e2e.GAME_FOLDER},
        })
        self.start_launcher(world)
        self.press_on_main("F2")
        settings = kvdemo.wait_for(lambda: self.windows("Nastavení"), e2e.STEP_TIMEOUT, "the Settings dialog")[0]
        self.desktop.xdotool("windowactivate", "--sync", settings)
        self.desktop.xdotool("key", "--clearmodifiers", "ctrl+Tab")
        self.desktop.wait_settled(settings)

        self.on_page(settings, PRIDAT)
        self.type_into(settings, EDIT2, "Test realm")
        self.type_into(settings, EDIT3, "test.example")
        self.click(settings, *e2e.ULOZIT)
        kvdemo.wait_for(lambda: not self.windows("Nastavení"), e2e.STEP_TIMEOUT, "the dialog to close")

        _, keys = e2e.read_registry(world.user_reg)
        self.assertEqual(keys[e2e.settings_key()]["počet"], 1)
        self.assertEqual(keys[e2e.settings_key("Listview0")], {
            "name": "Test realm", "server": "test.example",
            "file": e2e.GAME_FOLDER + "wow.exe"})

        # The Servery menu lists the new server on top; choosing it plays there.
        self.choose_server(0)
        started = kvdemo.wait_for(world.started, e2e.STEP_TIMEOUT, "the game to be started")
        self.assertEqual([program for _, program in started], [e2e.GAME_FOLDER + "wow.exe"])
        for name in ("realmlist.wtf", "WoW473519.wtf"):
            self.assertEqual((world.game / name).read_bytes(), b"set realmlist test.example", name)
        self.assertIsNone(self.launcher.poll())  # a server of the list leaves the launcher open


if __name__ == "__main__":
    unittest.main()
