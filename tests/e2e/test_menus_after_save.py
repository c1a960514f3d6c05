"""After a save that deletes servers, the Servery menu and the tray menu read and look exactly
as after a restart: a reused item shows nothing of a deleted server (no name left on a
separator, where a screen reader would read it and the tray menu would draw it as a heading)."""

import unittest

import atspi_support
import e2e_support as e2e
from e2e_support import kvdemo

SERVERS = [("Alfa", "alfa.example"), ("Beta", "beta.example"), ("Testovací realm", "test.example")]


def setUpModule():
    global BUS, TREE, P
    BUS, TREE, P = atspi_support.for_module()


class MenusAfterSave(e2e.LauncherTestCase):
    def start(self, world):
        self.start_launcher(world, env=BUS.program_environment(), tray=True)
        self.app = TREE.application(self.launcher.pid, e2e.START_TIMEOUT)
        self.wait(lambda: self.tray_icon(), "the tray icon")

    def wait(self, condition, what):
        return kvdemo.wait_for(condition, e2e.STEP_TIMEOUT, what, self.launcher)

    def main_window(self):
        return next(w for w in self.app if w is not None and w.name == e2e.TITLE and w.getRole() == P.ROLE_FRAME)

    @staticmethod
    def items(menu):
        """(role, name) of a menu's items, top to bottom."""
        return [(item.getRoleName(), item.name) for item in menu if item is not None]

    def servery(self):
        bar = next(a for a in TREE.all(self.main_window()) if a.getRole() == P.ROLE_MENU_BAR)
        entry = next(item for item in bar if item.name == "Servery")
        return self.items(entry[0])

    def tray_menu_picture(self):
        """The tray menu as it is drawn, then closed. (Qt leaves pop-up menus out of the
        tree's top-level windows; the Servery menu is read there.)"""
        before = self.launcher_windows()
        self.click_tray_icon(button=3)
        window = self.wait(lambda: list(self.launcher_windows() - before), "the tray menu")[0]
        self.desktop.wait_settled(window)
        picture = self.desktop.capture(window)
        self.desktop.xdotool("key", "--clearmodifiers", "Escape")
        self.wait(lambda: window not in self.launcher_windows(), "the tray menu to close")
        return picture

    def test_after_deleting_servers_both_menus_read_and_look_as_after_a_restart(self):
        world = self.make_world()
        store = dict(e2e.QUIET, **{"": {"počet": len(SERVERS)}})
        for i, (name, server) in enumerate(SERVERS):
            store[f"Listview{i}"] = {"name": name, "server": server, "file": e2e.GAME_FOLDER + "wow.exe"}
        world.seed_store(store)
        self.start(world)
        self.assertIn(("menu item", "Testovací realm"), self.servery())

        # Every server deleted and saved.
        self.press_on_main("F2")
        settings = self.wait(lambda: self.windows("Nastavení"), "the Settings dialog")[0]
        dialog = next(w for w in self.app if w is not None and w.name == "Nastavení")
        for button in ("Smazat vše", "Uložit"):
            TREE.find(dialog, P.ROLE_PUSH_BUTTON, button).queryAction().doAction(0)
        self.wait(lambda: not self.windows("Nastavení"), "the dialog to close")
        self.assertNotIn(settings, self.windows("Nastavení"))
        _, keys = e2e.read_registry(world.user_reg)
        self.assertEqual(keys[e2e.settings_key()]["počet"], 0)
        saved = self.servery(), self.tray_menu_picture()

        self.assertEqual(self.close_by_konec(), 0)
        self.start(world)
        restarted = self.servery(), self.tray_menu_picture()

        self.assertEqual(saved[0], restarted[0], "the Servery menu")
        self.assertEqual(saved[0], [("separator", ""), ("menu item", "Připojit na KvR!")])
        self.assertTrue(saved[1], "no picture of the tray menu")
        self.assertTrue(saved[1] == restarted[1], "the tray menu as drawn")


if __name__ == "__main__":
    unittest.main()
