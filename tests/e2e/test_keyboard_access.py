"""Keyboard and screen-reader use of the real launcher on a desktop: the accessibility tree
(AT-SPI) gives the three windows their roles and names every field, list and progress bar
and the menu bar's "Připojit na KvR!"; the dialogs take Escape and Enter; F10, the arrows,
F6 and Enter reach and run "Připojit na KvR!", also out of the web page; walking the bar and
the Settings fields, the focus stops only on named objects that the tree lists."""

import unittest

import atspi_support
import e2e_support as e2e
from e2e_support import kvdemo

QUIET = e2e.QUIET
CONNECT = "Připojit na KvR!"


def setUpModule():
    global BUS, TREE, P
    BUS, TREE, P = atspi_support.for_module()


class KeyboardAccess(e2e.LauncherTestCase):
    def start(self, store):
        world = self.make_world()
        world.seed_store(store)
        self.start_launcher(world, env=BUS.program_environment())
        self.app = TREE.application(self.launcher.pid, e2e.START_TIMEOUT)
        return world

    def window(self, name):
        """A top-level window of the program in the tree, by its name."""
        windows = [w for w in self.app if w is not None and w.name == name]
        self.assertEqual(len(windows), 1, name)
        return windows[0]

    def key(self, *keys):
        """Keys typed on the active window."""
        self.desktop.xdotool("key", "--clearmodifiers", *keys)

    def wait(self, condition, what):
        return kvdemo.wait_for(condition, e2e.STEP_TIMEOUT, what, self.launcher)

    def open_dialog(self, keys, title):
        self.press_on_main(keys)
        window = self.wait(lambda: self.windows(title), title)[0]
        self.desktop.xdotool("windowactivate", "--sync", window)
        return self.window(title)

    def wait_closed(self, title):
        self.wait(lambda: not self.windows(title), f"{title} to close")

    def menu_bar(self, window):
        bars = [a for a in TREE.all(window) if a.getRole() == P.ROLE_MENU_BAR]
        self.assertEqual(len(bars), 1)
        return bars[0]

    def focus(self, accessible):
        """Gives a control the focus, as a screen reader's "focus this" does."""
        accessible.queryComponent().grabFocus()
        self.wait(lambda: TREE.has(accessible, P.STATE_FOCUSED), f"the focus on {accessible.name}")

    def test_windows_fields_and_the_menu_bar_as_a_screen_reader_reads_them(self):
        self.start(QUIET)
        self.assertEqual(sorted((w.getRoleName(), w.name) for w in self.app),
                         [("dialog", "About"), ("dialog", "Nastavení"), ("frame", e2e.TITLE)])

        # Every field, list and progress bar has a name (the hidden dialogs' too).
        fields = {P.ROLE_TEXT, P.ROLE_ENTRY, P.ROLE_PASSWORD_TEXT, P.ROLE_LIST, P.ROLE_LIST_BOX, P.ROLE_TREE,
                  P.ROLE_TREE_TABLE, P.ROLE_TABLE, P.ROLE_PROGRESS_BAR}
        tree = TREE.all(self.app)
        named = [(a.getRoleName(), a.name) for a in tree if a.getRole() in fields]
        self.assertEqual([field for field in named if not field[1].strip()], [])
        # The Settings dialog's edits are named by their labels.
        for label in ("Umístění defaultní složky World of Warcaft:", "Název: ", "Adresa serveru:",
                      "Cesta ke spouštěcímu souboru:"):
            self.assertIn(("text", label), named)
        self.assertIn(("progress bar", "Průběh"), named)
        main = self.window(e2e.TITLE)
        self.assertTrue(TREE.has(TREE.find(main, P.ROLE_FILLER, "Web"), P.STATE_FOCUSABLE))

        # The menu bar ends with the connect command: named, focusable, pressable.
        bar = self.menu_bar(main)
        self.assertEqual([(item.getRoleName(), item.name) for item in bar],
                         [("menu item", "Menu"), ("menu item", "Web"), ("menu item", "Servery"),
                          ("menu item", CONNECT)])
        connect = bar[3]
        self.assertTrue(TREE.has(connect, P.STATE_FOCUSABLE))
        self.assertIn("Press", [connect.queryAction().getName(i) for i in range(connect.queryAction().nActions)])
        # The commands' shortcuts are key bindings, not part of the names.
        for name, keys in (("Nastavení", "F2"), ("About", "F3"), ("Nápověda", "F1"), ("Konec", "Ctrl+F4")):
            item = TREE.find(main, P.ROLE_MENU_ITEM, name)
            self.assertEqual(item.queryAction().getKeyBinding(0), keys, name)

    def test_the_dialogs_take_escape_and_enter(self):
        world = self.start(dict(QUIET, CheckBox4={"Boolean": 0}))
        stored = world.user_reg.read_bytes()

        # A changed option and Escape: the dialog closes as by "Storno", nothing is stored.
        settings = self.open_dialog("F2", "Nastavení")
        box = TREE.find(settings, P.ROLE_CHECK_BOX, "Po spuštění wow vypnout clienta")
        self.focus(box)
        self.key("space")
        self.wait(lambda: TREE.has(box, P.STATE_CHECKED), "the option to be checked")
        self.key("Escape")
        self.wait_closed("Nastavení")
        self.assertEqual(world.user_reg.read_bytes(), stored)

        # The same change and Enter on the focused "Uložit": stored.
        settings = self.open_dialog("F2", "Nastavení")
        self.assertFalse(TREE.has(box, P.STATE_CHECKED))  # shown again as stored (CheckBox4)
        self.focus(box)
        self.key("space")
        self.wait(lambda: TREE.has(box, P.STATE_CHECKED), "the option to be checked")
        self.focus(TREE.find(settings, P.ROLE_PUSH_BUTTON, "Uložit"))
        self.key("Return")
        self.wait_closed("Nastavení")
        _, keys = e2e.read_registry(world.user_reg)
        self.assertEqual(keys[e2e.settings_key("CheckBox4")], {"Boolean": 1})

        # Escape closes the About dialog.
        self.open_dialog("F3", "About")
        self.key("Escape")
        self.wait_closed("About")
        self.assertIsNone(self.launcher.poll())

    def test_the_connect_command_from_the_keyboard_also_out_of_the_web_page(self):
        world = self.start(dict(QUIET, RadioButton1={"Boolean": 1}))  # the news page
        self.wait(lambda: kvdemo.shows_news_page(self.desktop.capture(self.main)), "the news page")
        main = self.window(e2e.TITLE)
        items = {item.name: item for item in self.menu_bar(main)}
        connect, menu = items[CONNECT], items["Menu"][0]  # the bar's "Menu" opens this one
        page = TREE.find(main, P.ROLE_DOCUMENT_WEB, "")

        # The page has the focus (and keeps Tab for its links); F6 leads out of it to the
        # command, and back.
        web = TREE.find(main, P.ROLE_FILLER, "Web")
        self.wait(lambda: TREE.has(web, P.STATE_FOCUSED) and TREE.has(page, P.STATE_FOCUSED), "the focus in the page")
        self.key("F6")
        self.wait(lambda: TREE.has(connect, P.STATE_FOCUSED), "the focus on the connect command")
        self.key("F6")
        self.wait(lambda: TREE.has(web, P.STATE_FOCUSED), "the focus back in the page")

        # F10 opens the first menu; the left arrow goes round the bar's end to the command.
        self.key("F10")
        self.wait(lambda: TREE.has(menu, P.STATE_SHOWING), "the menu to open")
        self.key("Left")
        self.wait(lambda: TREE.has(connect, P.STATE_FOCUSED), "the focus on the connect command")
        self.assertFalse(TREE.has(menu, P.STATE_SHOWING))

        self.key("Return")
        started = self.wait(world.started, "the game to be started")
        self.assertEqual([program for _, program in started], [e2e.GAME_FOLDER + "wow.exe"])

    def test_the_focus_walks_the_menu_bar_and_the_settings_fields_on_named_listed_objects(self):
        self.start(dict(QUIET, RadioButton1={"Boolean": 1}))  # the news page, whose view has the focus
        self.wait(lambda: kvdemo.shows_news_page(self.desktop.capture(self.main)), "the news page")
        self.desktop.xdotool("windowactivate", "--sync", self.main)
        events = TREE.focus_events()
        self.addCleanup(events.stop)

        def walk(keys, last):
            """Types `keys`; returns the stops once the focus is on `last` (role, name)."""
            start = len(events.record())
            self.key(*keys)
            self.wait(lambda: events.record()[start:] and events.record()[-1][:2] == last, f"the focus on {last}")
            return events.record()[start:]

        # Along the bar: each menu's first entry is where the focus stays.
        stops = walk(["F10"], ("menu item", "Menu"))
        stops += walk(["Right"], ("menu item", "Aktuality"))
        stops += walk(["Right"], ("menu item", CONNECT))
        self.assertEqual([stop for stop in stops if not (stop[1].strip() and stop[2])], [], stops)
        self.key("Escape", "Escape")

        # The Servery tab of Settings, field by field.
        self.press_on_main("F2")
        settings = self.wait(lambda: self.windows("Nastavení"), "Nastavení")[0]
        self.desktop.xdotool("windowactivate", "--sync", settings)
        stops = walk(["ctrl+Tab"], ("page tab", "Servery"))
        for field in (("tree", "Seznam serverů"), ("text", "Název: "), ("text", "Adresa serveru:"),
                      ("text", "Cesta ke spouštěcímu souboru:")):
            stops += walk(["Tab"], field)
        self.assertEqual([stop for stop in stops if not (stop[1].strip() and stop[2])], [], stops)

if __name__ == "__main__":
    unittest.main()
