"""The launcher updating itself on a desktop: a newer signed Linux release on the web server is
offered by "Aktualizace" and by the check at start (also when the launcher was started in a
read-only folder, as from an installed package's menu entry); after Yes the verified Debian
package goes from the private temp folder to the desktop's opener and the launcher closes.
The Windows installer is never fetched; with no trusted key the status line says that the
update cannot be verified, and nothing is opened. The windows' texts are read as a screen
reader reads them (AT-SPI)."""

import os
import subprocess
import unittest

import atspi_support
import e2e_support as e2e
from e2e_support import kvdemo

VERSION_FILE = "/client/linux/aktualizace.txt"
PACKAGE = "/client/linux/aktualizace.deb"
WINDOWS_CLIENT = ("/client/aktualizace.txt", "/client/aktualizace.exe", "/client/aktualizace.exe.minisig")
NO_KEY = "Aktualizace nelze ověřit, není nastaven žádný klíč."
MANUAL_QUESTION = "Chcete aktualizovat clienta? vaše verze 2.2 verze ke stáhnutí 2.3"
AUTOMATIC_QUESTION = "Byla nalezena nová verze (2.3) chcete aktualizovat?"


def setUpModule():
    global BUS, TREE, P
    BUS, TREE, P = atspi_support.for_module()


class ClientUpdate(e2e.LauncherTestCase):
    def world_with_release(self, store, trusted=True):
        """A world publishing client 2.3 for both platforms and the installed pack's version
        (so the pack check asks nothing), with the store `store` and, when `trusted`, the
        release's key trusted."""
        world = self.make_world(pack_installed="1.2")
        key = world.publish_signed_client("2.3", world.root / "keys")
        world.seed_store({**store, **({"aktualizace": {"PublicKey": key}} if trusted else {})})
        return world

    def start(self, world, **options):
        self.start_launcher(world, env=BUS.program_environment(), **options)
        self.app = TREE.application(self.launcher.pid, e2e.START_TIMEOUT)

    def labels(self):
        """The texts of the program's labels: the status line, a question's text."""
        try:
            return {a.name for a in TREE.all(self.app) if a.getRole() == P.ROLE_LABEL}
        except Exception:  # a window that went away while it was read
            return set()

    def wait_label(self, text):
        kvdemo.wait_for(lambda: text in self.labels(), e2e.STEP_TIMEOUT, f"the text {text!r}", self.launcher)

    def aktualizace(self):
        """Menu → O programu → Aktualizace, from the keyboard: the click opens "Menu", whose
        second entry is the submenu, whose second entry is the command."""
        self.desktop.xdotool("windowactivate", "--sync", self.main)
        self.click(self.main, 18, 12)
        for key in ("Down", "Down", "Right", "Down", "Return"):
            self.desktop.xdotool("key", "--clearmodifiers", key)

    def accept(self, question):
        box = self.wait_question()
        self.wait_label(question)
        self.answer(box, yes=True)

    def assert_package_opened_and_closed(self, world):
        """The package went to the opener from the temp folder, as published, and the
        launcher closed."""
        opened = kvdemo.wait_for(world.opened, e2e.STEP_TIMEOUT, "the package to be opened", self.launcher)
        self.assertEqual(self.launcher.wait(e2e.STEP_TIMEOUT), 0)
        self.assertEqual(len(opened), 1, opened)
        cwd, document = opened[0]
        package = world.cache / "kelvarra-client" / "Temp" / "aktualizace.deb"
        self.assertEqual(document, str(package))
        self.assertEqual(package.read_bytes(), world.published_package.read_bytes())
        self.assertEqual(len(self.requested(world, PACKAGE)), 1)
        self.assertEqual(len(self.requested(world, PACKAGE + ".minisig")), 1)
        self.assert_windows_client_untouched(world)
        self.assertEqual(world.started(), [])  # nothing went to Wine
        return cwd

    def assert_windows_client_untouched(self, world):
        for path in WINDOWS_CLIENT:
            self.assertEqual(self.requested(world, path), [], path)

    def test_aktualizace_opens_the_verified_package_and_closes(self):
        world = self.world_with_release(e2e.QUIET)
        self.start(world)
        self.aktualizace()
        self.accept(MANUAL_QUESTION)
        cwd = self.assert_package_opened_and_closed(world)
        self.assertTrue(os.path.samefile(cwd, kvdemo.DIST), cwd)

    def test_the_check_at_start_opens_the_package_also_from_a_read_only_folder(self):
        world = self.world_with_release({**e2e.QUIET, "CheckBox5": {"Boolean": 1}})
        folder = world.root / "read-only"
        folder.mkdir()
        self.start(world, **self.read_only_start(world, folder))
        self.accept(AUTOMATIC_QUESTION)
        cwd = self.assert_package_opened_and_closed(world)
        self.assertEqual(cwd, str(folder))
        self.assertEqual(list(folder.iterdir()), [])

    def test_with_no_trusted_key_the_status_line_says_so_and_nothing_is_opened(self):
        world = self.world_with_release(e2e.QUIET, trusted=False)
        self.start(world)
        self.aktualizace()
        self.accept(MANUAL_QUESTION)
        self.wait_label(NO_KEY)
        self.assertEqual(len(self.requested(world, PACKAGE)), 1)
        self.assertFalse((world.cache / "kelvarra-client" / "Temp" / "aktualizace.deb").exists())
        self.assertIn("KELVARRA_UPDATE_PUBKEY", world.log.read_text())
        self.assertIsNone(self.launcher.poll())
        self.assertEqual(self.close_by_konec(), 0)
        self.assertEqual(world.opened(), [])
        self.assert_windows_client_untouched(world)

    def read_only_start(self, world, folder):
        """How to start the launcher in `folder` made read-only: for root, which writes into
        any folder whatever its mode, through a read-only bind mount in a mount namespace of
        its own; for another user by the folder's mode."""
        if os.geteuid() != 0:
            folder.chmod(0o555)
            self.addCleanup(folder.chmod, 0o755)
            return {"cwd": folder}
        wrapper = world.root / "read-only-start"
        wrapper.write_text(
            "#!/bin/sh\n"
            "# Runs a program (the launcher when none is named) in the current folder, mounted\n"
            "# read-only for it alone.\n"
            f"[ $# -gt 0 ] || set -- '{e2e.BINARY}'\n"
            "exec unshare --mount --propagation private sh -c "
            "'mount --bind -o ro \"$1\" \"$1\" && cd \"$1\" && shift && exec \"$@\"' sh \"$PWD\" \"$@\"\n")
        wrapper.chmod(0o755)
        probe = subprocess.run([str(wrapper), "touch", "probe"], cwd=folder, capture_output=True, text=True)
        if "Read-only file system" not in probe.stderr:
            self.skipTest(f"no read-only mount can be made here: {probe.stderr.strip()}")
        return {"binary": wrapper, "cwd": folder}

if __name__ == "__main__":
    unittest.main()
