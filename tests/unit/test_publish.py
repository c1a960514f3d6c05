"""scripts/publish as the community's administrators run it: a client release lays out both
platforms' files with signatures whose trusted comments name each file and the version, and
a release whose files are swapped or not what they must be is refused with nothing written."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("KV_SOURCE_DIR", Path(__file__).resolve().parents[2]))
PUBLISH = SOURCE_DIR / "scripts" / "publish"
WINDOWS = b"MZ windows installer"
LINUX = b"!<arch>\ndebian package"


class Publish(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="kv-publish-")
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)
        self.key = self.root / "k.key"
        self.pub = self.root / "k.pub"
        subprocess.run(["minisign", "-G", "-W", "-p", str(self.pub), "-s", str(self.key)],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        self.site = self.root / "site"

    def file(self, name, content):
        path = self.root / name
        path.write_bytes(content)
        return str(path)

    def publish(self, *args):
        return subprocess.run([sys.executable, str(PUBLISH), *args, "2.3", str(self.key), str(self.site)],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True)

    def test_a_client_release_publishes_both_platforms(self):
        result = self.publish("client", self.file("setup.exe", WINDOWS), self.file("client.deb", LINUX))
        self.assertEqual(result.returncode, 0, result.stderr)
        client = self.site / "client"
        for name, content in (("aktualizace.exe", WINDOWS), ("linux/aktualizace.deb", LINUX)):
            with self.subTest(name):
                self.assertEqual((client / name).read_bytes(), content)
                self.assertEqual((client / name).with_name("aktualizace.txt").read_bytes(), b"2.3\r\n")
                # minisign itself vouches for the file and its trusted comment.
                check = subprocess.run(["minisign", "-V", "-p", str(self.pub), "-m", str(client / name)],
                                       capture_output=True, text=True)
                self.assertEqual(check.returncode, 0, check.stderr)
                self.assertIn(f"Trusted comment: file:{Path(name).name} version:2.3", check.stdout)
        self.assertEqual(sorted(str(p.relative_to(client)) for p in client.rglob("*")),
                         ["aktualizace.exe", "aktualizace.exe.minisig", "aktualizace.txt", "linux",
                          "linux/aktualizace.deb", "linux/aktualizace.deb.minisig", "linux/aktualizace.txt"])

    def test_files_that_are_not_what_they_must_be_are_refused(self):
        cases = {
            "swapped": ("client", self.file("client.deb", LINUX), self.file("setup.exe", WINDOWS)),
            "a package as the pack": ("pack", self.file("pack.deb", LINUX)),
            "no Linux package": ("client", self.file("setup.exe", WINDOWS)),
        }
        for name, args in cases.items():
            with self.subTest(name):
                result = self.publish(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertFalse(self.site.exists())


if __name__ == "__main__":
    unittest.main()
