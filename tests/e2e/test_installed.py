"""The Debian package as a player gets it: made by CPack (the package.deb test), unpacked
into a scratch root, its menu entry and metainfo valid, its copyright, changelog and manual
page where Debian wants them, its program hardened, and the program started the way its
menu entry says finds its help and its realmlist template."""

import gzip
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import e2e_support as e2e
from e2e_support import kvdemo

DOCUMENTS = "usr/share/kelvarra-client"
PROGRAM = "/usr/games/kelvarra-client"
DOC = "usr/share/doc/kelvarra-client"
MANUAL = "usr/share/man/man6/kelvarra-client.6.gz"
DEP5 = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

def desktop_entry(path):
    """The [Desktop Entry] group's keys, as written (no locale folding)."""
    keys = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if "=" in line and not line.startswith("#"):
            name, value = line.split("=", 1)
            keys[name] = value
    return keys


def deb822(text):
    """The paragraphs of a Debian control-style file: field -> value, continuation lines
    joined with newlines and their leading space removed."""
    paragraphs = []
    for block in text.strip("\n").split("\n\n"):
        fields = {}
        for line in block.splitlines():
            if line.startswith((" ", "\t")):
                fields[name] += "\n" + line[1:]
            else:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        paragraphs.append(fields)
    return paragraphs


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
        recommends = [r.split()[0] for r in fields["Recommends"].split(", ")]
        for package in ("wine", "qt6-translations-l10n", "qt6-wayland"):
            self.assertIn(package, recommends, fields["Recommends"])

        # The program says the package's version, without a display.
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        out = subprocess.run([str(self.installed(PROGRAM)), "--version"],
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
        self.assertEqual(entry["Exec"], PROGRAM)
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

    def test_copyright_changelog_and_manual_page(self):
        listed = subprocess.run(["dpkg", "-c", str(self.deb)], capture_output=True, text=True,
                                check=True).stdout
        modes = {line.split()[-1].removeprefix("./"): line.split()[0] for line in listed.splitlines()}
        for path in (f"{DOC}/copyright", f"{DOC}/changelog.gz", MANUAL):
            self.assertEqual(modes.get(path), "-rw-r--r--", path)
        self.assertEqual(modes.get(PROGRAM[1:]), "-rwxr-xr-x")  # a game's program, in /usr/games

        # Compressed reproducibly: no time stamp, no file name in the gzip header.
        for path in (f"{DOC}/changelog.gz", MANUAL):
            header = self.installed(path).read_bytes()[:10]
            self.assertEqual((header[:3], header[3] & 0x08, header[4:8]), (b"\x1f\x8b\x08", 0, bytes(4)), path)

        # The copyright file in Debian's machine-readable format, every licence named with
        # its text, the project's own being LICENSE's.
        header, *paragraphs = deb822(self.installed(f"{DOC}/copyright").read_text(encoding="utf-8"))
        self.assertEqual(header["Format"], DEP5)
        licences = {p["License"].split("\n", 1)[0]: p["License"] for p in paragraphs if "Files" not in p}
        files = [p for p in paragraphs if "Files" in p]
        self.assertEqual(files[0]["Files"], "*")
        for paragraph in files:
            name, _, text = paragraph["License"].partition("\n")
            self.assertTrue(paragraph["Copyright"], paragraph)
            self.assertTrue(text or name in licences, paragraph)
        licence = (e2e.SOURCE_DIR / "LICENSE").read_text(encoding="utf-8")
        holder, permission = re.fullmatch(r"MIT License\n\nCopyright \(c\) (.+?)\n\n(.*)\n", licence, re.S).groups()
        self.assertEqual(files[0]["Copyright"], holder)
        self.assertEqual(licences["Expat"].split("\n", 1)[1].replace("\n.\n", "\n\n"), permission)

        # The changelog's latest entry is this package's.
        version = subprocess.run(["dpkg-deb", "-f", str(self.deb), "Version"], capture_output=True,
                                 text=True, check=True).stdout.strip()
        changelog = gzip.decompress(self.installed(f"{DOC}/changelog.gz").read_bytes()).decode()
        self.assertTrue(changelog.startswith(f"kelvarra-client ({version}) "), changelog)

        # The manual page names the installed program and documents folder, without a
        # complaint from man.
        out = subprocess.run(["man", "--warnings", "-l", str(self.installed(MANUAL))],
                             env=dict(os.environ, MANWIDTH="200", LC_ALL="C.UTF-8"),
                             capture_output=True, text=True, timeout=60)
        self.assertEqual((out.returncode, out.stderr), (0, ""))
        for text in (f"cd /{DOCUMENTS} && kelvarra-client", f"name it as {PROGRAM}.",
                     f"Print \"kelvarra-client {version}\""):
            self.assertIn(text, out.stdout)

    def test_program_is_hardened(self):
        program = str(self.installed(PROGRAM))
        def readelf(*options):
            return subprocess.run(["readelf", "-W", *options, program], capture_output=True,
                                  text=True, check=True).stdout
        self.assertRegex(readelf("-d"), r"\(FLAGS_1\) +Flags: .*\bNOW\b.*\bPIE\b")  # bind-now, PIE
        self.assertIn("GNU_RELRO", readelf("-l"))
        symbols = readelf("--dyn-syms")
        self.assertIn("__stack_chk_fail", symbols)  # stack protector
        self.assertRegex(symbols, r"__\w+_chk@")  # fortified libc calls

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
        kvdemo.write_standin(world.bin / "xdg-open", opened_log)
        self.start_launcher(world, binary=self.installed(program), cwd=folder)

        # F1: the help document, found in the start folder, goes to the desktop's opener.
        self.press_on_main("F1")
        opened = kvdemo.wait_for(lambda: kvdemo.recorded_calls(opened_log), e2e.STEP_TIMEOUT,
                                 "the help to be opened")
        self.assertEqual(len(opened), 1, opened)
        cwd, document = opened[0]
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
