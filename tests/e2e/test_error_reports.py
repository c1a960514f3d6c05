"""What the player sees and what the log keeps when something goes wrong, on the real launcher:
an error box keeps its short message while the log names the failed step, the file's host
path and the system's reason; "Připojit na KvR!" without a game folder writes and starts
nothing and says where to choose one; and after a start-up read error the menu bar's
"Připojit na KvR!" still has its caption and is in the accessibility tree."""

import tempfile
import unittest
from pathlib import Path

import atspi_support
import e2e_support as e2e
from e2e_support import kvdemo

CONNECT = "Připojit na KvR!"
NO_GAME_FOLDER = "Není vybrána složka hry. Vyberte ji v Nastavení (F2)."


def setUpModule():
    global BUS, TREE, P
    BUS, TREE, P = atspi_support.for_module()


class ErrorReports(e2e.LauncherTestCase):
    def start(self, world, store, **options):
        world.seed_store(store)
        self.start_launcher(world, env=BUS.program_environment(), **options)
        self.app = TREE.application(self.launcher.pid, e2e.START_TIMEOUT)

    def box_texts(self):
        """The labels of the program's message boxes, as a screen reader reads them."""
        boxes = [w for w in self.app if w is not None and w.getRole() in (P.ROLE_ALERT, P.ROLE_DIALOG)
                 and w.name == e2e.TITLE]
        return [a.name for box in boxes for a in TREE.all(box) if a.getRole() == P.ROLE_LABEL and a.name]

    def wait_box(self, text):
        box = self.wait_question()
        kvdemo.wait_for(lambda: text in self.box_texts(), e2e.STEP_TIMEOUT, f"the box saying {text!r}")
        return box

    def error_box_lines(self, world):
        return [line for line in world.log.read_text().splitlines() if " [error box] " in line]

    def test_an_error_box_keeps_its_message_and_the_log_gets_its_cause(self):
        world = self.make_world()
        realmlist = world.game / "realmlist.wtf"
        realmlist.chmod(0o444)
        self.start(world, e2e.QUIET)
        self.click_connect()
        self.answer(self.wait_box("File access denied"), yes=True)
        lines = self.error_box_lines(world)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(f'"File access denied": {realmlist.resolve()} is read-only: Permission denied', lines[0])
        self.assertEqual(world.started(), [])

    def test_connect_without_a_game_folder_writes_and_starts_nothing_and_says_where_to_choose_it(self):
        world = self.make_world()
        start_folder = Path(self.enterContext(tempfile.TemporaryDirectory()))
        store = {k: v for k, v in e2e.QUIET.items() if k != "wow"}  # saved, without a folder
        self.start(world, store, cwd=start_folder)
        self.click_connect()
        self.answer(self.wait_box(NO_GAME_FOLDER), yes=True)
        self.assertEqual(list(start_folder.iterdir()), [])
        self.assertEqual(world.started(), [])
        self.assertIsNone(self.launcher.poll())

    def test_after_a_start_up_read_error_the_connect_item_keeps_its_caption_and_is_read(self):
        world = self.make_world()
        # A placement without "Maximized": the start stops at the error box.
        store = dict(e2e.QUIET, Form={"Top": 100, "Left": 100, "Height": 300, "Width": 420})
        world.seed_store(store)
        self.start_launcher(world, env=BUS.program_environment(), shown=False)
        self.app = TREE.application(self.launcher.pid, e2e.START_TIMEOUT)
        kvdemo.wait_for(lambda: "Failed to get data for 'Maximized'" in self.box_texts(), e2e.START_TIMEOUT,
                        "the error box", self.launcher)
        box = kvdemo.wait_for(self.windows, e2e.STEP_TIMEOUT, "the box's window")[0]
        self.desktop.xdotool("windowactivate", "--sync", box)
        self.desktop.xdotool("key", "--clearmodifiers", "Return")
        main = kvdemo.wait_for(lambda: [w for w in self.app if w is not None and w.getRole() == P.ROLE_FRAME
                                        and w.name == e2e.TITLE and TREE.has(w, P.STATE_SHOWING)],
                               e2e.STEP_TIMEOUT, "the main window", self.launcher)[0]
        bars = [a for a in TREE.all(main) if a.getRole() == P.ROLE_MENU_BAR]
        self.assertEqual(len(bars), 1)
        self.assertEqual([(item.getRoleName(), item.name) for item in bars[0]],
                         [("menu item", "Menu"), ("menu item", "Web"), ("menu item", "Servery"),
                          ("menu item", CONNECT)])
        # Drawn with its caption beside its picture, not the picture alone.
        extents = bars[0][3].queryComponent().getExtents(P.DESKTOP_COORDS)
        self.assertGreater(extents.width, 3 * extents.height, (extents.width, extents.height))
        self.assertIn("\"Failed to get data for 'Maximized'\"", self.error_box_lines(world)[0])


if __name__ == "__main__":
    unittest.main()
