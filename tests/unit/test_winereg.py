"""The Wine registry format of the test and demo scripts (scripts/winereg.py): texts come
back as they went in, files Wine wrote are read, and values are set in place."""

import os
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("KV_SOURCE_DIR", Path(__file__).resolve().parents[2]))
sys.path.insert(0, str(SOURCE_DIR / "scripts"))
import winereg  # noqa: E402

ROOT = "Software\\quillbyte\\Kelvarra client pack"


class Escapes(unittest.TestCase):
    def test_written_as_wine_writes_them(self):
        for text, written in (
            ('C:\\Games\\"WoW"', 'C:\\\\Games\\\\\\"WoW\\"'),
            ("umístění", "um\\x00edst\\x011bn\\x00ed"),
            ("tab\tline\nbell\a esc\x1b", "tab\\tline\\nbell\\a esc\\e"),
            ("\x01", "\\001"),
            ("\U0001F600", "\\xd83d\\xde00"),  # beyond the BMP: a surrogate pair
            ("~\x7f", "~\x7f"),
        ):
            with self.subTest(text=text):
                self.assertEqual(winereg.escape(text), written)

    def test_every_text_comes_back(self):
        for text in ("", "plain", 'a"b\\c', "ěščřžýáíé ĚŠČ", "\U0001F600x", "\x00\x01\x1f\t\r\n",
                     "\\x41 is not an escape", "1234 after ě: \\x00ef"):
            for end, special in (('"', '"'), ("]", "[]")):
                with self.subTest(text=text, end=end):
                    line = "<" + winereg.escape(text, special) + end + "rest"
                    self.assertEqual(winereg.unescape(line, 1, end), (text, len(line) - 4))

    def test_read_as_wine_means_them(self):
        for line, text in (
            ('\\x41\\x0042"', "AB"),        # up to four hex digits
            ('\\x00e9a"', "éa"),            # the fifth is a character of its own
            ('\\xg"', "xg"),                # \x without a digit is an x
            ('\\101\\0"', "A\x00"),         # octal, up to three digits
            ('\\[\\]\\q"', "[]q"),          # any other character stands for itself
            ('\\xd83d\\xde00"', "\U0001F600"),
        ):
            with self.subTest(line=line):
                self.assertEqual(winereg.unescape(line, 0, '"')[0], text)

    def test_an_unclosed_text_is_an_error(self):
        for line in ('"no end', '"escaped end\\"', '"\\'):
            with self.subTest(line=line), self.assertRaises(ValueError):
                winereg.unescape(line, 1, '"')


class Files(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="kv-winereg-"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.file = self.folder / "user.reg"

    def test_a_written_file_reads_back(self):
        keys = {ROOT: {"počet": 2, "Boolean": True},
                ROOT + "\\Listview0": {"Název": 'Realm "X"', "Adresa": "logon.example.org"},
                ROOT + "\\[odd] key": {}}
        winereg.write(self.file, keys, "REGISTRY\\User\\S-1-5-21-0-0-0-1000")
        first, read = winereg.read(self.file)
        self.assertEqual(first, winereg.HEADER)
        self.assertEqual(read, {ROOT: {"počet": 2, "Boolean": 1}, **{k: v for k, v in keys.items() if k != ROOT}})
        self.assertIn("[Software\\\\quillbyte\\\\Kelvarra client pack\\\\\\[odd\\] key] ",
                      self.file.read_text())

    def test_reads_a_file_as_wine_leaves_it(self):
        self.file.write_text(
            "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n\n"
            "[Software\\\\Wow6432Node\\\\Blizzard Entertainment\\\\World of Warcraft] 1700000000\n"
            "#time=1da0f3c2b4e5a6c\n"
            '"InstallPath"="C:\\\\Games\\\\WoW\\\\"\n'
            '"Flags"=dword:0000002a\n'
            '"Blob"=hex:01,02\n'
            "@=\"default\"\n", encoding="utf-8")
        _, keys = winereg.read(self.file)
        self.assertEqual(keys, {"Software\\Wow6432Node\\Blizzard Entertainment\\World of Warcraft": {
            "InstallPath": "C:\\Games\\WoW\\", "Flags": 42, "Blob": "hex:01,02"}})
        self.assertEqual(winereg.get(winereg.get(keys, "software\\WOW6432Node\\blizzard entertainment\\"
                                                       "world of warcraft"), "installpath"), "C:\\Games\\WoW\\")

    def test_set_value_changes_one_value_in_place(self):
        winereg.write(self.file, {ROOT: {"počet": 0}, ROOT + "\\aktualizace": {"PublicKey": "old", "Other": "kept"},
                                  ROOT + "\\Form": {"Left": 10}}, "REGISTRY\\User\\S-1-5-21-0-0-0-1000")
        winereg.set_value(self.file, ROOT.upper() + "\\AKTUALIZACE", "publickey", "new")  # case as Wine ignores it
        winereg.set_value(self.file, ROOT + "\\aktualizace", "Added", "ě")
        winereg.set_value(self.file, ROOT + "\\nový", "Boolean", 1)
        _, keys = winereg.read(self.file)
        self.assertEqual(keys, {ROOT: {"počet": 0},
                                ROOT + "\\aktualizace": {"Added": "ě", "PublicKey": "new", "Other": "kept"},
                                ROOT + "\\Form": {"Left": 10},
                                ROOT + "\\nový": {"Boolean": 1}})


if __name__ == "__main__":
    unittest.main()
