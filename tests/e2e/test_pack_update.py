"""The add-on pack offer at the first activation, answered Yes: a signed installer is fetched
and started from the private temp folder; one signed by an untrusted key is deleted unstarted."""

import os
import unittest

import e2e_support as e2e
from e2e_support import kvdemo

INSTALLER = "/client/KvRClientPack.exe"


class PackUpdate(e2e.LauncherTestCase):
    def accept_offer(self, sign_with_trusted_key):
        """A world publishing pack 1.3 over the installed 1.0; Yes to the offer."""
        world = self.make_world(pack_installed="1.0")
        keys = world.root / "keys"
        trusted = world.publish_signed_pack("1.3", keys / "trusted")
        if not sign_with_trusted_key:
            world.publish_signed_pack("1.3", keys / "other")  # signs the installer anew
        world.seed_store({"aktualizace": {"PublicKey": trusted}})
        self.start_launcher(world)
        self.answer(self.wait_question(), yes=True)
        temp = world.cache / "kelvarra-client" / "Temp"
        return world, temp / "aktualizacePack.exe"

    def test_signed_installer_is_started_and_the_launcher_stays(self):
        world, installer = self.accept_offer(sign_with_trusted_key=True)
        started = kvdemo.wait_for(world.started, e2e.STEP_TIMEOUT, "the pack installer to be started")

        self.assertEqual(len(self.requested(world, INSTALLER)), 1)
        self.assertEqual(len(self.requested(world, INSTALLER + ".minisig")), 1)
        self.assertEqual(len(started), 1, started)
        cwd, program = started[0]
        self.assertEqual(program, e2e.windows_path(installer))
        self.assertTrue(program.endswith("\\Temp\\aktualizacePack.exe"), program)
        self.assertTrue(os.path.samefile(cwd, kvdemo.DIST), cwd)
        # Started where it was downloaded, and left there.
        self.assertEqual(installer.read_bytes(), (world.docroot / INSTALLER.lstrip("/")).read_bytes())

        # Still open: its window takes the focus again after the start.
        self.desktop.xdotool("windowactivate", "--sync", self.main)
        self.assertIn(self.main, self.windows())
        self.assertIsNone(self.launcher.poll())
        self.assertEqual(self.close_by_konec(), 0)

    def test_installer_signed_by_another_key_is_deleted_unstarted(self):
        world, installer = self.accept_offer(sign_with_trusted_key=False)
        # The installer is in place before its signature is asked for; a refusal deletes it.
        kvdemo.wait_for(lambda: self.requested(world, INSTALLER + ".minisig"), e2e.STEP_TIMEOUT,
                        "the signature download")
        kvdemo.wait_for(lambda: not installer.exists(), e2e.STEP_TIMEOUT, "the installer to be deleted")

        self.assertEqual(len(self.requested(world, INSTALLER)), 1)
        self.assertFalse(installer.with_name("aktualizacePack.exe.minisig").exists())
        self.assertEqual(world.started(), [])
        self.assertIsNone(self.launcher.poll())
        self.assertEqual(self.close_by_konec(), 0)
        self.assertEqual(world.started(), [])


if __name__ == "__main__":
    unittest.main()
