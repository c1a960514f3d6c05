"""The demo world of the launcher, shared by ./launch, the desktop tests and the benchmarks.

A world is a folder holding a Wine prefix with an installed game, the launcher's settings
(kept apart from the user's own), the loopback web server that stands in for kelvarra.cz,
and a `wine` stand-in that records what the launcher asks it to start.
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
SERVER = TOP / "server" / "kvserver.py"
DIST = TOP / "dist"
GAME_DIR = "Games\\World of Warcraft\\"
SETTINGS_ROOT = "Software\\\\quillbyte\\\\Kelvarra client pack"

WINE_STANDIN = """#!/bin/sh
# Stands in for Wine: records the program the launcher asked for.
printf '%s\\t%s\\n' "$PWD" "$*" >> "{log}"
echo "wine (demo stand-in): would start $*" >&2
"""


def wait_for(predicate, timeout, what, process=None):
    """Polls `predicate` until it holds; fails after `timeout` seconds, or at once when
    `process`, which should bring the condition about, has ended."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        if process is not None and process.poll() is not None:
            raise RuntimeError(f"{what}: {process.args[0]} ended with {process.returncode}")
        time.sleep(0.05)
    raise TimeoutError(f"timed out waiting for {what} ({timeout} s)")


# Bounds for starting the helpers of a desktop: generous, since on a loaded 2-core machine
# a start can take many times as long as on an idle one (openbox once took over 15 s).
START_BOUND = 120


def stop_process(proc, grace=10):
    """Ends a process of ours: politely, then by force."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(grace)


# The demo news page's header colour (server/docroot/style.css).
NEWS_HEADER_RGB = bytes((0x3B, 0x2F, 0x25))


def shows_news_page(pixels, least=2000):
    """Whether a capture shows the painted header of the demo news page."""
    return pixels.count(NEWS_HEADER_RGB) >= least


def reg_escape(text):
    out = []
    for ch in text:
        if ch in '\\"':
            out.append("\\" + ch)
        elif ord(ch) < 0x20 or ord(ch) > 0x7E:
            data = ch.encode("utf-16-le")
            for i in range(0, len(data), 2):
                out.append("\\x%04x" % int.from_bytes(data[i:i + 2], "little"))
        else:
            out.append(ch)
    return "".join(out)


def reg_file(keys, root_comment, arch="win64"):
    """A Wine registry text file: keys maps a path (file form) to {name: value}."""
    lines = ["WINE REGISTRY Version 2", f";; All keys relative to {root_comment}", "", f"#arch={arch}"]
    for path, values in keys.items():
        lines += ["", f"[{path}] 1700000000"]
        for name, value in values.items():
            if isinstance(value, bool) or isinstance(value, int):
                lines.append(f'"{reg_escape(name)}"=dword:{int(value) & 0xFFFFFFFF:08x}')  # two's complement, as Wine writes
            else:
                lines.append(f'"{reg_escape(name)}"="{reg_escape(value)}"')
    return "\n".join(lines) + "\n"


def check_realmlist(desktop, main_window):
    """Menu → Hra → Ověřit Realmlist in the main window, from the keyboard (the command has
    no shortcut): the click opens "Menu", whose third entry is "Hra"."""
    desktop.xdotool("windowactivate", "--sync", main_window)
    desktop.xdotool("mousemove", "--window", main_window, "18", "12", "click", "1")
    for key in ("Down", "Down", "Down", "Right", "Down", "Return"):
        desktop.xdotool("key", "--clearmodifiers", key)


class World:
    """A prefix, a game, a private store and the web server, below `root`."""

    def __init__(self, root, pack_installed="1.0", game_dir=GAME_DIR, wine_standin=True):
        self.root = Path(root)
        self.prefix = self.root / "wineprefix"
        self.game = self.prefix / "drive_c" / Path(*game_dir.strip("\\").split("\\"))
        self.game_dir = game_dir
        self.wine_standin = wine_standin
        self.config = self.root / "config"
        self.cache = self.root / "cache"
        self.bin = self.root / "bin"
        self.runtime = self.root / "run"  # XDG_RUNTIME_DIR: the launcher's socket
        self.docroot = self.root / "docroot"
        self.wine_log = self.root / "wine.log"
        self.server_log = self.root / "server.log"
        self.server = None
        self.port = None
        self._make(pack_installed)

    def _make(self, pack_installed):
        dosdevices = self.prefix / "dosdevices"
        dosdevices.mkdir(parents=True, exist_ok=True)
        for name, target in (("c:", "../drive_c"), ("z:", "/")):
            link = dosdevices / name
            if not link.is_symlink():
                link.symlink_to(target)
        addons = self.game / "Interface" / "AddOns"
        addons.mkdir(parents=True, exist_ok=True)
        if not (self.game / "wow.exe").exists():
            (self.game / "wow.exe").touch()
        if not (self.game / "realmlist.wtf").exists():
            (self.game / "realmlist.wtf").write_bytes(b"set realmlist logon.example.org\r\n")
        if pack_installed is not None and not (addons / "KvR.txt").exists():
            (addons / "KvR.txt").write_bytes(pack_installed.encode() + b"\r\n")
        system_reg = self.prefix / "system.reg"
        if not system_reg.exists():
            system_reg.write_text(reg_file(
                {"Software\\\\Wow6432Node\\\\Blizzard Entertainment\\\\World of Warcraft":
                 {"InstallPath": "C:\\" + self.game_dir}},
                "REGISTRY\\\\Machine"))
        for folder in (self.config, self.cache, self.bin, self.docroot):
            folder.mkdir(parents=True, exist_ok=True)
        self.runtime.mkdir(mode=0o700, exist_ok=True)
        if self.wine_standin:
            wine = self.bin / "wine"
            wine.write_text(WINE_STANDIN.format(log=self.wine_log))
            wine.chmod(0o755)

    @property
    def user_reg(self):
        return self.config / "kelvarra-client" / "user.reg"

    def seed_store(self, keys):
        """Writes a fresh store; keys maps a key below the settings root ("" for the root
        itself) to its values."""
        self.user_reg.parent.mkdir(parents=True, exist_ok=True)
        full = {SETTINGS_ROOT + (f"\\\\{reg_escape(k)}" if k else ""): v for k, v in keys.items()}
        self.user_reg.write_text(reg_file(full, "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000"))

    def set_store_value(self, key, name, value):
        """Sets one string value in an existing store, in place (no launcher may be running)."""
        header = f"[{SETTINGS_ROOT}\\\\{reg_escape(key)}]".lower()
        entry = f'"{reg_escape(name)}"="{reg_escape(value)}"'
        lines = self.user_reg.read_text().splitlines()
        start = next((i for i, l in enumerate(lines) if l.lower().startswith(header)), None)
        if start is None:
            lines += ["", f"[{SETTINGS_ROOT}\\\\{reg_escape(key)}] 1700000000", entry]
        else:
            end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("[")), len(lines))
            prefix = f'"{reg_escape(name)}"='.lower()
            found = next((i for i in range(start + 1, end) if lines[i].lower().startswith(prefix)), None)
            if found is None:
                lines.insert(start + 1, entry)
            else:
                lines[found] = entry
        self.user_reg.write_text("\n".join(lines) + "\n")

    def environment(self, display=None):
        env = dict(os.environ)
        env.update({
            "HOME": str(self.root),
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_CACHE_HOME": str(self.cache),
            "XDG_STATE_HOME": str(self.root / "state"),
            "XDG_DATA_HOME": str(self.root / "data"),
            "WINEPREFIX": str(self.prefix),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "PATH": f"{self.bin}:{env.get('PATH', '/usr/bin:/bin')}",
        })
        env.pop("WINE", None)
        env.pop("no_proxy", None)
        env.pop("NO_PROXY", None)
        if self.port:
            env["http_proxy"] = f"http://127.0.0.1:{self.port}"
        if display:
            env["DISPLAY"] = display
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        return env

    @property
    def log(self):
        """The launcher's diagnostics log in this world."""
        return self.root / "state" / "kelvarra-client" / "kelvarra-client.log"

    def start_server(self):
        """Starts the web server; a failed start leaves nothing running."""
        port_file = self.root / "server.port"
        port_file.unlink(missing_ok=True)
        with open(self.root / "server-errors.log", "ab") as errors:
            self.server = subprocess.Popen(
                [sys.executable, str(SERVER), "--port", "0", "--port-file", str(port_file),
                 "--log", str(self.server_log), "--docroot", str(self.docroot),
                 "--docroot", str(TOP / "server" / "docroot")],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
        try:
            text = wait_for(lambda: port_file.exists() and port_file.read_text().strip(), START_BOUND,
                            "the web server", self.server)
        except BaseException:
            self.stop()
            raise
        self.port = int(text)

    def requests(self):
        return self.server_log.read_text().splitlines() if self.server_log.exists() else []

    def started(self):
        """What the wine stand-in was asked to start: (cwd, arguments) pairs."""
        if not self.wine_log.exists():
            return []
        return [tuple(line.split("\t", 1)) for line in self.wine_log.read_text().splitlines()]

    def publish_signed_pack(self, version, key_dir):
        """Publishes a newer add-on pack and its installer, signed with a key made now."""
        key_dir = Path(key_dir)
        key_dir.mkdir(parents=True, exist_ok=True)
        pub, sec = key_dir / "demo.pub", key_dir / "demo.key"
        for f in (pub, sec):
            f.unlink(missing_ok=True)
        subprocess.run(["minisign", "-G", "-W", "-p", str(pub), "-s", str(sec)],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        # Published the way the community's administrators do it.
        installer = key_dir / "KvRClientPack.exe"
        installer.write_bytes(b"MZ demo add-on pack installer " + version.encode() + b"\n")
        subprocess.run([sys.executable, str(TOP / "scripts" / "publish"), "pack", str(installer), version,
                        str(sec), str(self.docroot)],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        return pub.read_text().splitlines()[1].strip()

    def stop(self):
        stop_process(self.server)


class Desktop:
    """An X server with a window manager, for a launcher that has no display; with `tray`, a
    notification area (trayer) too. A failed start stops whatever it had started."""

    def __init__(self, tray=False):
        self.xvfb = self.wm = self.tray = None
        try:
            self._start()
            if tray:
                self.start_tray()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        read_fd, write_fd = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
        finally:
            os.close(write_fd)
        # Xvfb writes its display number once it accepts clients; end of file if it died.
        with os.fdopen(read_fd) as pipe:
            if not select.select([pipe], [], [], START_BOUND)[0]:
                raise TimeoutError(f"timed out waiting for Xvfb ({START_BOUND} s)")
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError(f"Xvfb did not start (exit code {self.xvfb.wait(10)})")
        self.display = f":{number}"
        env = dict(os.environ, DISPLAY=self.display)
        # The window manager is up once it owns the root window's properties. It has been
        # seen to end at once on a loaded machine: what it said is kept, and it gets a
        # second and third try.
        for attempt in range(3):
            with tempfile.TemporaryFile() as errors:
                self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=errors)
                try:
                    wait_for(lambda: b"_NET_SUPPORTING_WM_CHECK" in subprocess.run(
                        ["xprop", "-root", "-display", self.display], capture_output=True,
                        timeout=START_BOUND).stdout, START_BOUND, "openbox", self.wm)
                    return
                except RuntimeError as ended:
                    errors.seek(0)
                    said = errors.read().decode(errors="replace").strip()
                    print(f"{ended}: {said}", file=sys.stderr)
                    if attempt == 2:
                        raise

    def start_tray(self):
        """Starts a notification area; returns once it owns the tray selection."""
        env = dict(os.environ, DISPLAY=self.display)
        self.tray = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                                      "--height", "24", "--SetDockType", "true"], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.xdotool("search", "--onlyvisible", "--class", "trayer").split(), 15, "the tray")

    def stop_tray(self):
        stop_process(self.tray)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", str(path)], check=True)

    def find_window(self, name, timeout=30):
        def search():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                                 capture_output=True, text=True, env=dict(os.environ, DISPLAY=self.display))
            return out.stdout.split()
        return wait_for(search, timeout, f"window '{name}'")

    def capture(self, window):
        """The window's client area as raw RGB bytes, row by row; empty when the capture
        did not finish within its bound (import can stall while a page is being drawn)."""
        try:
            return subprocess.run(["import", "-display", self.display, "-window", str(window), "-depth", "8", "rgb:-"],
                                  capture_output=True, check=True, timeout=20).stdout
        except subprocess.TimeoutExpired:
            return b""

    def wait_settled(self, window, timeout=30):
        """Waits until the window is painted and still: two captures in a row alike."""
        wait_for(lambda: self.capture(window) == self.capture(window), timeout, "the window to settle")

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], capture_output=True, text=True,
                              env=dict(os.environ, DISPLAY=self.display)).stdout

    def stop(self):
        self.stop_tray()
        for proc in (self.wm, self.xvfb):
            stop_process(proc)
