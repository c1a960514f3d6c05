"""Real Wine for the desktop tests: the launcher starts the test game (testgame.c, built
with MinGW-w64) in a Wine prefix of the test's own.

A prefix is made once per build tree and kind (`wineboot -i`, then the game's installer
record) under a lock, so ctest's separate test processes share it, and is reused while
Wine stays the same. Each test copies it: small files are copied, Wine's own modules
(hundreds of megabytes, written only by wineboot) are hard-linked. Each test ends the
wineserver of its own prefix, and every process still running in that prefix, whatever
the outcome.
"""

import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import e2e_support as e2e  # noqa: E402
from e2e_support import kvdemo  # noqa: E402

CACHE = Path(os.environ.get("KV_WINE_CACHE", e2e.BINARY_DIR / "wine-prefixes"))
GAMES = Path(os.environ.get("KV_TESTGAME_DIR", e2e.BINARY_DIR / "tests" / "wine"))

ARCHES = {"win64": 64, "win32": 32}
COMPILERS = {64: "gcc-mingw-w64-x86-64", 32: "gcc-mingw-w64-i686"}
# Quiet and headless: no debug output, no Mono or Gecko installers, no menu entries.
WINE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d"}
INSTALLER_KEY = "HKLM\\SOFTWARE\\Blizzard Entertainment\\World of Warcraft"
GAME_DIR = "Games\\WoW\\"
INSTALL_PATH = "C:\\" + GAME_DIR
# The installed pack is as new as the one the loopback server offers, so that a first
# start's update check asks nothing.
PACK_OFFERED = (e2e.SOURCE_DIR / "server" / "docroot" / "client" / "aktualizacePack.txt") \
    .read_text().split()[-1]

# wineboot takes well under a minute on an idle machine; a loaded one may take many times that.
PREFIX_BOUND = 600
# The first program in a fresh prefix starts Wine's services too.
GAME_BOUND = 120
# Modules that only wineboot writes: copies of a prefix may share them.
SHARED_SUFFIXES = {".dll", ".exe", ".drv", ".sys", ".ocx", ".cpl", ".acm", ".ax", ".ds", ".tlb",
                   ".msstyles", ".nls", ".ttf", ".fon"}


def missing(arch):
    """Why the tests with a prefix of this kind cannot run here, or None."""
    bits = ARCHES[arch]
    if not shutil.which("wine") or not shutil.which("wineserver"):
        return "Wine is not installed (Debian: wine, wine64)"
    if bits == 32 and not Path("/usr/lib/wine/wine").exists():
        return ("wine32 is not installed: 32-bit programs need wine32:i386 "
                "(see the README, 'A 32-bit Wine prefix')")
    if not game_program(bits).exists():
        return f"no {bits}-bit test game: its cross compiler ({COMPILERS[bits]}) was not found at configure time"
    return None


def main(arch="win64"):
    """Runs the tests of a module, or reports them skipped (ctest's code 77) with the reason."""
    reason = missing(arch)
    if reason:
        print(f"Skipped: {reason}")
        sys.exit(77)
    unittest.main()


def game_program(bits):
    return GAMES / f"testgame{bits}.exe"


def wine_environment(prefix, home, arch=None):
    """The environment for Wine commands the tests run themselves: no display, a home of
    their own, no locale but UTF-8."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("XDG_", "WINE", "LC_", "DISPLAY", "WAYLAND_"))}
    env.update(WINE_ENV, HOME=str(home), WINEPREFIX=str(prefix), LANG="C.UTF-8")
    if arch:
        env["WINEARCH"] = arch
    return env


def wine_stamp():
    """What a cached prefix was made by: Wine's version and its setup file's time, which
    Wine itself compares to decide that a prefix needs updating."""
    version = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    inf = Path("/usr/share/wine/wine.inf")
    return f"{version} {int(inf.stat().st_mtime) if inf.exists() else 0}\n"


def run_wine(args, env, log):
    subprocess.run(args, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                   check=True, timeout=PREFIX_BOUND)


def make_prefix(prefix, arch, home, log_file):
    """A new prefix with the game's installer record, its registry on disk."""
    env = wine_environment(prefix, home, arch)
    with open(log_file, "wb") as log:
        try:
            run_wine(["wineboot", "-i"], env, log)
            run_wine(["wine", "reg", "add", INSTALLER_KEY, "/v", "InstallPath", "/d", INSTALL_PATH,
                      "/f", "/reg:32"], env, log)
        finally:
            end_wine(prefix, home)  # wineserver writes the registry files as it ends
    if "Blizzard Entertainment" not in (prefix / "system.reg").read_text(encoding="utf-8", errors="replace"):
        raise RuntimeError(f"the installer record did not reach {prefix / 'system.reg'}")


def cached_prefix(arch):
    """The shared prefix of this kind, made now when there is none for this Wine."""
    CACHE.mkdir(parents=True, exist_ok=True)
    prefix = CACHE / arch
    ready = CACHE / f"{arch}.ready"
    stamp = wine_stamp()
    with open(CACHE / f"{arch}.lock", "w") as lock:
        # Another test process may be making it: wait for its lock, bounded.
        kvdemo.wait_for(lambda: _try_lock(lock), PREFIX_BOUND, "the shared Wine prefix")
        if ready.exists() and ready.read_text() == stamp and prefix.is_dir():
            return prefix
        ready.unlink(missing_ok=True)
        shutil.rmtree(prefix, ignore_errors=True)
        work = CACHE / f"{arch}.making"
        home = CACHE / f"{arch}.home"
        for folder in (work, home):
            shutil.rmtree(folder, ignore_errors=True)
        home.mkdir()
        make_prefix(work, arch, home, CACHE / f"{arch}.log")
        work.rename(prefix)
        shutil.rmtree(home, ignore_errors=True)
        ready.write_text(stamp)
    return prefix


def _try_lock(lock):
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except BlockingIOError:
        return False


def _link_or_copy(source, target):
    if Path(source).suffix.lower() in SHARED_SUFFIXES:
        try:
            os.link(source, target)
            return target
        except OSError:
            pass  # another file system
    return shutil.copy2(source, target)


def copy_prefix(source, target):
    shutil.copytree(source, target, symlinks=True, copy_function=_link_or_copy)


def prefix_processes(prefix):
    """Processes of ours running in a prefix (by their WINEPREFIX), wineserver included."""
    wanted = f"WINEPREFIX={prefix}".encode()
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if wanted in (entry / "environ").read_bytes().split(b"\0"):
                    found.append(int(entry.name))
            except OSError:
                pass  # ended meanwhile, or not ours
    return found


def end_wine(prefix, home):
    """Ends the wineserver of a prefix, by its WINEPREFIX, and with it every program of
    that prefix; what outlives that is killed by its process id."""
    env = wine_environment(prefix, home)
    # A program caught starting may bring up a new wineserver after the first one ended.
    for _ in range(3):
        subprocess.run(["wineserver", "-k"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        try:
            kvdemo.wait_for(lambda: not prefix_processes(prefix), 20, f"the programs of {prefix} to end")
            return
        except TimeoutError:
            pass
    for pid in prefix_processes(prefix):
        print(f"killing process {pid} of {prefix}, which outlived wineserver -k", file=sys.stderr)
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def read_report(folder):
    """The test game's report: exe, cmdline, cwd, bits, and the realmlist files' bytes
    (None when missing)."""
    report = {}
    for line in (Path(folder) / "report.txt").read_text(encoding="utf-8").splitlines():
        name, _, value = line.partition("=")
        if name.endswith(".wtf"):
            report[name] = None if value == "missing" else bytes.fromhex(value)
        else:
            report[name] = value
    return report


class WineTestCase(e2e.LauncherTestCase):
    """The real launcher with real Wine, in a world whose prefix came from wineboot."""

    arch = "win64"

    def make_wine_world(self, **kwargs):
        """A world with a copy of the shared prefix; its installer record names
        C:\\Games\\WoW\\, where the world's game folder is."""
        source = cached_prefix(self.arch)
        runs = CACHE / "runs"
        runs.mkdir(exist_ok=True)
        root = Path(tempfile.mkdtemp(prefix="kv-wine-", dir=runs))
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        prefix = root / "world" / "wineprefix"
        copy_prefix(source, prefix)
        self.addCleanup(end_wine, prefix, root / "world")
        world = kvdemo.World(root / "world", game_dir=GAME_DIR, wine_standin=False, **kwargs)
        self.install_game(world.game)
        return world

    def install_game(self, folder):
        """The test game as wow.exe in a folder; returns the folder."""
        folder = Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(game_program(ARCHES[self.arch]), folder / "wow.exe")
        return folder

    def start_launcher(self, world, env=None, stdout=None):
        return super().start_launcher(world, env=dict(WINE_ENV, **(env or {})), stdout=stdout)

    def game_report(self, folder, world):
        """The report of the game started from a folder, once it is written; Wine's own
        complaint, when it could not start the game, as soon as the launcher's log has it."""
        report = Path(folder) / "report.txt"

        def ran():
            if report.exists():
                return True
            text = world.log.read_text(errors="replace") if world.log.exists() else ""
            failed = [line for line in text.splitlines() if line.startswith("wine: ")]
            if failed:
                self.fail(f"Wine did not run the game in {folder}: {failed}")
            return False
        kvdemo.wait_for(ran, GAME_BOUND, f"the game in {folder} to run")
        return read_report(folder)

    def check_first_start(self, record):
        """A first start (no settings yet) takes the game folder from the installer record,
        whose key stands in system.reg as `record`; "Připojit na KvR!" then runs the game."""
        world = self.make_wine_world(pack_installed=PACK_OFFERED)
        self.assertIn(f"[{record}]", (world.prefix / "system.reg").read_text())
        self.assertFalse(world.user_reg.exists())
        self.start_launcher(world)
        self.click_connect()
        self.assert_game_ran(world, world.game, INSTALL_PATH + "wow.exe", "kelvarra.cz")
        self.assertIsNone(self.launcher.poll())
        self.assertEqual(self.close_by_konec(), 0)

    def assert_game_ran(self, world, folder, exe, realm):
        """The game ran from `exe` (its Windows path), in the launcher's current folder,
        and found both realmlist files holding exactly the realm's line."""
        report = self.game_report(folder, world)
        self.assertEqual(report["exe"], exe)
        self.assertIn(exe, report["cmdline"])
        self.assertEqual(report["cwd"], e2e.windows_path(kvdemo.DIST))
        self.assertEqual(report["bits"], str(ARCHES[self.arch]))
        line = b"set realmlist " + realm.encode()
        self.assertEqual(report["realmlist.wtf"], line)
        self.assertEqual(report["WoW473519.wtf"], line)
        return report
