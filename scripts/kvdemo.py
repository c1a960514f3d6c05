"""The demo world of the launcher, shared by ./launch, the desktop tests and the benchmarks.

A world is a folder holding a Wine prefix with an installed game, the launcher's settings
(kept apart from the user's own), the loopback web server that stands in for kelvarra.cz,
and stand-ins for `wine` and the desktop's opener `xdg-open` that record what the launcher
asks them to start.
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
from pathlib import Path

import winereg

TOP = Path(__file__).resolve().parent.parent
SERVER = TOP / "server" / "kvserver.py"
DIST = TOP / "dist"
GAME_DIR = "Games\\World of Warcraft\\"
SETTINGS_ROOT = "Software\\quillbyte\\Kelvarra client pack"

STANDIN = """#!/bin/sh
# Stands in for {program}: records the folder it was started in and its arguments.
printf '%s\\t%s\\n' "$PWD" "$*" >> "{log}"
echo "{program} (stand-in): would start $*" >&2
"""


def write_standin(program, log):
    """Puts a stand-in at `program` (a path; the file's name is the program it stands in
    for) that records each call in `log`, for recorded_calls()."""
    program = Path(program)
    program.write_text(STANDIN.format(program=program.name, log=log))
    program.chmod(0o755)


def recorded_calls(log):
    """What a stand-in was asked to start: (folder, arguments) pairs, oldest first."""
    log = Path(log)
    if not log.exists():
        return []
    return [tuple(line.split("\t", 1)) for line in log.read_text().splitlines()]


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


def start_with_ready_line(make_args, what, **popen_args):
    """Starts a program that writes one line to a file descriptor once it is ready (Xvfb its
    display number, dbus-daemon its address); `make_args` makes its arguments from the
    descriptor's number. Returns the process and the line; a program that stays silent is
    stopped, and one that ends without the line is reported."""
    read_fd, write_fd = os.pipe()
    try:
        proc = subprocess.Popen(make_args(write_fd), pass_fds=(write_fd,), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **popen_args)
    finally:
        os.close(write_fd)
    # The line, or end of file if it died.
    with os.fdopen(read_fd) as pipe:
        if not select.select([pipe], [], [], START_BOUND)[0]:
            stop_process(proc)
            raise TimeoutError(f"timed out waiting for {what} ({START_BOUND} s)")
        line = pipe.readline().strip()
    if not line:
        raise RuntimeError(f"{what} did not start (exit code {proc.wait(10)})")
    return proc, line


def stop_process_group(proc, grace=10):
    """Ends a process of ours that leads a session of its own, and all in it."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
            proc.wait(grace)
            return
        except ProcessLookupError:
            return
        except subprocess.TimeoutExpired:
            continue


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


def settings_key(name=""):
    """A key of the launcher's settings: the root, or the key `name` below it."""
    return SETTINGS_ROOT + ("\\" + name if name else "")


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
        self.opener_log = self.root / "xdg-open.log"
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
            winereg.write(system_reg, {"Software\\Wow6432Node\\Blizzard Entertainment\\World of Warcraft":
                                       {"InstallPath": "C:\\" + self.game_dir}}, "REGISTRY\\Machine")
        for folder in (self.config, self.cache, self.bin, self.docroot):
            folder.mkdir(parents=True, exist_ok=True)
        self.runtime.mkdir(mode=0o700, exist_ok=True)
        if self.wine_standin:
            write_standin(self.bin / "wine", self.wine_log)
        # The desktop's opener (a package goes to its software installer, a page to its
        # browser): here it only records what it was given.
        write_standin(self.bin / "xdg-open", self.opener_log)

    @property
    def user_reg(self):
        return self.config / "kelvarra-client" / "user.reg"

    def seed_store(self, keys):
        """Writes a fresh store; keys maps a key below the settings root ("" for the root
        itself) to its values."""
        self.user_reg.parent.mkdir(parents=True, exist_ok=True)
        winereg.write(self.user_reg, {settings_key(k): v for k, v in keys.items()},
                      "REGISTRY\\User\\S-1-5-21-0-0-0-1000")

    def set_store_value(self, key, name, value):
        """Sets one value in an existing store, in place (no launcher may be running)."""
        winereg.set_value(self.user_reg, settings_key(key), name, value)

    def environment(self, display=None, changes=None):
        """The launcher's environment in this world; `changes` sets variables on top (None
        removes one)."""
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
        for name, value in (changes or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = str(value)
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

    def serve(self, path, mode):
        """Makes the web server answer `path` as `mode` says (see server/kvserver.py)."""
        query = urllib.parse.urlencode({"path": path, "mode": mode})
        # Straight to the server, whatever proxy this process is told to use.
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(f"http://127.0.0.1:{self.port}/__control/fail?{query}", timeout=START_BOUND) as answer:
            answer.read()

    def started(self):
        """What the wine stand-in was asked to start: (cwd, arguments) pairs."""
        return recorded_calls(self.wine_log)

    def signing_key(self, key_dir):
        """The minisign key pair in `key_dir`, made there when it has none: the secret key's
        path and the public key's base64 line (the form "PublicKey" holds)."""
        key_dir = Path(key_dir)
        key_dir.mkdir(parents=True, exist_ok=True)
        pub, sec = key_dir / "demo.pub", key_dir / "demo.key"
        if not (pub.exists() and sec.exists()):
            for f in (pub, sec):
                f.unlink(missing_ok=True)
            subprocess.run(["minisign", "-G", "-W", "-p", str(pub), "-s", str(sec)],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        return sec, pub.read_text().splitlines()[1].strip()

    def _publish(self, kind, files, version, key_dir):
        """Publishes `files` (name: bytes) as a release of `kind` the way the community's
        administrators do; returns the signing key's public line."""
        sec, public_line = self.signing_key(key_dir)
        sources = []
        for name, content in files.items():
            sources.append(Path(key_dir) / name)
            sources[-1].write_bytes(content)
        subprocess.run([sys.executable, str(TOP / "scripts" / "publish"), kind, *map(str, sources), version,
                        str(sec), str(self.docroot)],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        return public_line

    def publish_signed_pack(self, version, key_dir, size=0):
        """Publishes a newer add-on pack and its installer (padded to `size` bytes), signed
        with the key of `key_dir`."""
        content = b"MZ demo add-on pack installer " + version.encode() + b"\n"
        return self._publish("pack", {"KvRClientPack.exe": content + b"\0" * max(0, size - len(content))},
                             version, key_dir)

    def publish_signed_client(self, version, key_dir):
        """Publishes a newer client for both platforms (a Windows installer and a Linux
        package), signed with the key of `key_dir`."""
        return self._publish("client", {
            "kelvarra-setup.exe": b"MZ demo Windows client installer " + version.encode() + b"\n",
            "kelvarra-client.deb": b"!<arch>\ndemo Linux client package " + version.encode() + b"\n",
        }, version, key_dir)

    @property
    def published_package(self):
        """The Linux client package as the web server serves it."""
        return self.docroot / "client" / "linux" / "aktualizace.deb"

    def opened(self):
        """What the xdg-open stand-in was given: (cwd, arguments) pairs."""
        return recorded_calls(self.opener_log)

    def stop(self):
        stop_process(self.server)


class Desktop:
    """An X server with a window manager, for a launcher that has no display; with `tray`, a
    notification area (trayer) too. `screen` is its size in device pixels; `dpi`, when given,
    is the desktop's font resolution (Xft.dpi), which scales Qt's windows by dpi / 96. `wm` is
    the window manager: openbox on Xvfb, or mutter, GNOME's, as a headless Wayland compositor
    whose XWayland is the X server, as on GNOME's desktop. A failed start stops whatever it had
    started."""

    def __init__(self, tray=False, screen="1024x768", dpi=None, wm="openbox"):
        self.xvfb = self.wm = self.tray = None
        self.folder = None
        try:
            if wm == "mutter":
                self._start_gnome(screen)
            else:
                self._start(screen)
            if dpi:
                # As xrdb would set it: Qt reads the root window's resources at its start.
                subprocess.run(["xprop", "-display", self.display, "-root", "-format", "RESOURCE_MANAGER", "8s",
                                "-set", "RESOURCE_MANAGER", f"Xft.dpi:\t{dpi}\n"], check=True)
            if tray:
                self.start_tray()
        except BaseException:
            self.stop()
            raise

    def _start_gnome(self, screen):
        # mutter starts XWayland and gives its display to the program it runs; that program
        # tells it and stays. Its own session bus, so that it finds none of the caller's.
        self.folder = Path(tempfile.mkdtemp(prefix="kv-gnome-"))
        told = self.folder / "display"
        script = f'echo "$DISPLAY $XAUTHORITY" > {told}.part && mv {told}.part {told} && exec sleep infinity'
        self.wm = subprocess.Popen(
            ["dbus-run-session", "--", "mutter", "--wayland", "--headless", "--virtual-monitor", screen,
             "--wayland-display", "kv-gnome", "--", "sh", "-c", script],
            env=dict(os.environ, XDG_RUNTIME_DIR=str(self.folder)), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        wait_for(told.exists, START_BOUND, "mutter", self.wm)
        self.display, authority = told.read_text().split()
        # XWayland lets in only the holders of its cookie: this process and the programs it
        # starts (the launcher, xprop, xdotool) get it; Xvfb, which asks for none, ignores it.
        self.authority_before = os.environ.get("XAUTHORITY")
        os.environ["XAUTHORITY"] = authority
        wait_for(lambda: b"_NET_SUPPORTING_WM_CHECK" in subprocess.run(
            ["xprop", "-root", "-display", self.display], capture_output=True, timeout=START_BOUND).stdout,
            START_BOUND, "mutter on XWayland", self.wm)

    def _start(self, screen):
        # Xvfb writes its display number once it accepts clients.
        self.xvfb, number = start_with_ready_line(
            lambda fd: ["Xvfb", "-displayfd", str(fd), "-screen", "0", f"{screen}x24", "-nolisten", "tcp"], "Xvfb")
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
        # Now and then trayer never maps its window (seen about once in six starts); a
        # fresh one does, so it gets a second and third try.
        for attempt in range(3):
            self.tray = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                                          "--height", "24", "--SetDockType", "true"], env=env,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_for(lambda: self.xdotool("search", "--onlyvisible", "--class", "trayer").split(), 20,
                         "the tray", self.tray)
                return
            except (TimeoutError, RuntimeError):
                stop_process(self.tray)
                if attempt == 2:
                    raise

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
        if self.folder:
            # mutter's session: the bus, mutter, XWayland and the program it runs.
            stop_process_group(self.wm)
            shutil.rmtree(self.folder, ignore_errors=True)
            if hasattr(self, "authority_before"):
                os.environ.pop("XAUTHORITY", None)
                if self.authority_before is not None:
                    os.environ["XAUTHORITY"] = self.authority_before
            self.folder = None
        for proc in (self.wm, self.xvfb):
            stop_process(proc)
