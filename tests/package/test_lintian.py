"""The Debian package as an archive's reviewer checks it: lintian, run as Debian runs it,
finds no error, no warning and none of its hardening tags. A warning the package must keep
gets a lintian override in the package and a reason in the README."""

import os
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

BINARY_DIR = Path(os.environ["KV_BINARY_DIR"])


class Lintian(unittest.TestCase):
    def test_no_error_no_warning_no_hardening_tag(self):
        debs = sorted((BINARY_DIR / "package").glob("kelvarra-client_*.deb"))
        self.assertTrue(debs, "no package: the package.deb test makes it")
        command = ["lintian", "--fail-on", "error,warning", "--info"]
        if os.geteuid() == 0:
            command.append("--allow-root")
        out = subprocess.run(command + [str(debs[-1])], capture_output=True, text=True, timeout=600)
        report = out.stdout + out.stderr
        tags = [line for line in out.stdout.splitlines() if line[:3] in ("E: ", "W: ", "I: ")]
        refused = [t for t in tags if not t.startswith("I: ") or ": hardening-" in t]
        self.assertEqual((out.returncode, refused), (0, []), report)


if __name__ == "__main__":
    if shutil.which("lintian") is None:
        print("Skipped: lintian is not installed (scripts/bootstrap installs it)")
        sys.exit(77)
    unittest.main()
