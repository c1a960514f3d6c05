"""The Debian package as a player gets it: made by CPack (the package.deb test), unpacked
into a scratch root, its menu entry and metainfo valid, and the program started the way its
menu entry says finds its help and its realmlist template."""

import os
import shlex
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import e2e_support as e2e
from e2e_support import kvdemo

DOCUMENTS = "usr/share/kelvarra-client"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

XDG_OPEN_STANDIN = """#!/bin/sh
# Stands in for xdg-open: records what the launcher asked to open.
printf '%s\\t%s\\n' "$PWD" "$*" >> "{log}"
"""


def desktop_entry(path):
    """The [Desktop Entry] group's keys, as written (no locale folding)."""
    keys = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if "=" in line and not line.startswith("#"):
            name, value = line.split("=", 1)
            keys[name] = value
    return keys


def png_size(path):
    data = Path(path).read_bytes()[:24]
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


class Installed(e2e.LauncherTestCase):
    @classmethod
    def setUpClass(cls):
        debs = sorted((e2e.BINARY_DIR / "package").glob("kelvarra-client_*.deb"))
        if not debs:
            raise unittest.SkipTest("no package: run the package.deb test first")
        cls.deb = debs[-1]
        cls.root = Path(tempfile.mkdtemp(prefix="kv-deb-"))
        subprocess.run(["dpkg-deb", "-x", str(cls.deb), str(cls.root)], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def installed(self, path):
        return self.root / path.lstrip("/")

    def test_package_names_what_the_program_needs(self):
        fields = dict(line.split(": ", 1) for line in subprocess.run(
            ["dpkg-deb", "-f", str(self.deb), "Package", "Version", "Depends", "Recommends", "Section"],
            capture_output=True, text=True, check=True).stdout.splitlines())
        self.assertEqual(fields["Package"], "kelvarra-client")
        self.assertEqual(fields["Section"], "games")
        depends = [d.split()[0] for d in fields["Depends"].split(", ")]
        # Computed from the program's libraries, and what no library scan finds.
        for package in ("libqt6widgets6", "libqt6webenginecore6", "libqt6svg6", "libcurl4",
                        "libsodium23", "libqt6webenginecore6-bin", "xdg-utils"):
            self.assertIn(package, depends, fields["Depends"])
        self.assertIn("wine", [r.split()[0] for r in fields["Recommends"].split(", ")])

        # The program says the package's version, without a display.
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        out = subprocess.run([str(self.installed("/usr/bin/kelvarra-client")), "--version"],
                             env=dict(env, QT_QPA_PLATFORM="xcb"), capture_output=True, text=True, timeout=60)
        self.assertEqual((out.returncode, out.stdout, out.stderr),
                         (0, f"kelvarra-client {fields['Version']}\n", ""))

    def test_layout_icons_and_entries(self):
        # The shipped documents and skins, byte for byte.
        for name in ("verze.txt", "Kelvarra.url", "napoveda/napoveda.htm", "realmlist/realmlist-Kelvarra.wtf"):
            self.assertEqual(self.installed(f"{DOCUMENTS}/{name}").read_bytes(),
                             (kvdemo.DIST / name).read_bytes(), name)
        skins = sorted(p.name for p in (e2e.SOURCE_DIR / "skins").glob("*.skn"))
        self.assertTrue(skins)
        self.assertEqual(sorted(p.name for p in self.installed(f"{DOCUMENTS}/skins").iterdir()), skins)

        hicolor = self.installed("/usr/share/icons/hicolor")
        for size in ICON_SIZES:
            self.assertEqual(png_size(hicolor / f"{size}x{size}/apps/kelvarra-client.png"), (size, size))
        self.assertEqual((hicolor / "scalable/apps/kelvarra-client.svg").read_bytes(),
                         (e2e.SOURCE_DIR / "resources/kelvarra-client.svg").read_bytes())

        desktop = self.installed("/usr/share/applications/kelvarra-client.desktop")
        metainfo = self.installed("/usr/share/metainfo/cz.kelvarra.client.metainfo.xml")
        for command in (["desktop-file-validate", str(desktop)],
                        ["appstreamcli", "validate", "--no-net", str(metainfo)]):
            out = subprocess.run(command, capture_output=True, text=True)
            self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        entry = desktop_entry(desktop)
        self.assertEqual(entry["Exec"], "/usr/bin/kelvarra-client")
        self.assertEqual(entry["Path"], "/" + DOCUMENTS)
        self.assertEqual(entry["Icon"], "kelvarra-client")
        self.assertEqual(entry["Categories"], "Game;")
        self.assertEqual(entry["Name[cs]"], "Client - Kelvarra")
        self.assertIn("Comment[cs]", entry)
        # Every screenshot the metainfo shows is one of docs/.
        text = metainfo.read_text(encoding="utf-8")
        shots = [line.split(">")[1].split("<")[0] for line in text.splitlines() if "<image" in line]
        self.assertTrue(shots)
        for url in shots:
            self.assertTrue((e2e.SOURCE_DIR / "docs" / url.rsplit("/", 1)[1]).exists(), url)

    def test_started_from_its_menu_entry_finds_help_and_the_realmlist_template(self):
        entry = desktop_entry(self.installed("/usr/share/applications/kelvarra-client.desktop"))
        program = shlex.split(entry["Exec"])[0]
        folder = self.installed(entry["Path"])

        world = self.make_world()
        world.seed_store({
            "CheckBox2": {"Boolean": 1},  # saved once: the stored game folder counts
            "CheckBox5": {"Boolean": 0},  # no update checks, so no question box at start
            "wow": {"umístění": e2e.GAME_FOLDER},
        })
        opened_log = world.root / "xdg-open.log"
        standin = world.bin / "xdg-open"
        standin.write_text(XDG_OPEN_STANDIN.format(log=opened_log))
        standin.chmod(0o755)
        self.start_launcher(world, binary=self.installed(program), cwd=folder)

        # F1: the help document, found in the start folder, goes to the desktop's opener.
        self.press_on_main("F1")
        opened = kvdemo.wait_for(lambda: opened_log.exists() and opened_log.read_text().splitlines(),
                                 e2e.STEP_TIMEOUT, "the help to be opened")
        self.assertEqual(len(opened), 1, opened)
        cwd, document = opened[0].split("\t")
        self.assertTrue(os.path.samefile(os.path.join(cwd, document),
                                         folder / "napoveda" / "napoveda.htm"), opened)
        self.assertEqual(self.question_boxes(), [])  # no "Nápověda nenalezena"

        # "Ověřit Realmlist": the game points elsewhere, and Yes copies the template.
        kvdemo.check_realmlist(self.desktop, self.main)
        box = self.wait_question()
        self.answer(box, yes=True)
        template = (folder / "realmlist" / "realmlist-Kelvarra.wtf").read_bytes()
        for name in ("realmlist.wtf", "WoW473519.wtf"):
            kvdemo.wait_for(lambda: (world.game / name).exists() and (world.game / name).read_bytes() == template,
                            e2e.STEP_TIMEOUT, f"{name} to be the template")
        self.assertEqual(self.question_boxes(), [])  # no "File not found"
        self.assertEqual(self.close_by_konec(), 0)


if __name__ == "__main__":
    unittest.main()
