"""Shared pieces of the desktop tests: the real launcher in a demo world on its own X
desktop, the windows it shows, and the store file it writes (read with winereg).

Every test makes its own world (temp folder, web server) and desktop and removes them.
"""

import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("KV_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BINARY_DIR = Path(os.environ.get("KV_BINARY_DIR", SOURCE_DIR / "build"))
BINARY = BINARY_DIR / "kelvarra-client"

sys.path.insert(0, str(SOURCE_DIR / "scripts"))
import kvdemo  # noqa: E402
import winereg  # noqa: E402

TITLE = "Client- Kelvarra"
# The web engine makes the first start slow on a busy machine.
START_TIMEOUT = 120
STEP_TIMEOUT = 60

# "Připojit na KvR!" as a flat button at the menu bar's right end: this far from the
# window's right edge and this far down from its top (inside the bar).
CONNECT_FROM_RIGHT = 50
CONNECT_FROM_TOP = 12
# "Menu", "Web", "Servery" in the main window's menu bar: unchanging while the launcher runs.
MENU_BAR = (0, 0, 120, 18)
# "Servery" in the main window's menu bar.
SERVERY = (107, 10)
# The Settings dialog's client area: a control on a page stands at its place in the page
# plus the page's offset below the tab bar; "Uložit" stands below the pages.
SETTINGS_PAGE = (6, 32)
ULOZIT = (280 + 37, 325 + 12)
GAME_FOLDER = "C:\\" + kvdemo.GAME_DIR
# Stores to start from: saved once, no update checks (so no question box) ...
QUIET = {
    "CheckBox2": {"Boolean": 1},
    "CheckBox5": {"Boolean": 0},
    "wow": {"umístění": GAME_FOLDER},
}
# ... and, added to it, started hidden in the tray, where minimising puts it too.
HIDDEN_IN_TRAY = {"CheckBox6": {"Boolean": 1}, "CheckBox7": {"Boolean": 1}}


# ---- the store file ----------------------------------------------------------------------

read_registry = winereg.read
settings_key = kvdemo.settings_key


def windows_path(host_path):
    """The Windows name of a host file outside the prefix's drive C (through drive Z)."""
    return "Z:" + os.path.realpath(host_path).replace("/", "\\")


# ---- what a screenshot shows ------------------------------------------------------------

def luminance(rgb):
    """The relative luminance of an sRGB colour, as the WCAG contrast ratio takes it."""
    def channel(v):
        s = v / 255
        return s / 12.92 if s <= 0.03928 else ((s + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    """The contrast ratio of two colours, 1 to 21."""
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


# ---- desktop services ---------------------------------------------------------------------

def find_debian_module(name):
    """Makes Debian's package of the module `name` (python3-dbus, python3-pyatspi) importable,
    also from a Python of its own (pyenv, venv) that does not look in Debian's folder."""
    if importlib.util.find_spec(name) is None:
        sys.path.append("/usr/lib/python3/dist-packages")


def start_session_bus(env=None):
    """A private D-Bus session bus: the dbus-daemon process and its address, once it accepts
    connections."""
    return kvdemo.start_with_ready_line(
        lambda fd: ["dbus-daemon", "--session", "--nofork", f"--print-address={fd}"], "the session bus", env=env)


# ---- a Wayland desktop --------------------------------------------------------------------

class Weston:
    """Weston's headless compositor with its desktop shell, listening in `runtime` (a private
    XDG_RUNTIME_DIR); it renders into memory, so that its screen can be captured. Its own
    clients (the shell's panel) end with it. A failed start stops whatever it had started."""

    SOCKET = "kv-wayland"

    def __init__(self, runtime):
        self.runtime = Path(runtime)
        self.socket = self.runtime / self.SOCKET
        self.env = dict(os.environ, XDG_RUNTIME_DIR=str(self.runtime), WAYLAND_DISPLAY=self.SOCKET)
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.SOCKET}", "--use-pixman", "--width=1024",
             "--height=768", "--no-config", "--idle-time=0", "--debug"],  # --debug: screen captures
            env=self.env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            kvdemo.wait_for(self.socket.exists, kvdemo.START_BOUND, "weston", self.process)
        except BaseException:
            self.stop()
            raise

    def screen(self):
        """The whole screen as raw RGB bytes, row by row."""
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run(["weston-screenshooter"], cwd=folder, env=self.env, check=True, timeout=STEP_TIMEOUT,
                           stdin=subprocess.DEVNULL, capture_output=True)
            png = next(Path(folder).glob("*.png"))
            return subprocess.run(["convert", str(png), "-depth", "8", "rgb:-"], capture_output=True,
                                  check=True, timeout=STEP_TIMEOUT).stdout

    def shows_news_page(self):
        return kvdemo.shows_news_page(self.screen())

    def stop(self):
        """Ends weston and its clients (its process group)."""
        kvdemo.stop_process_group(self.process)
        self.log.close()


# ---- the launcher on a desktop -----------------------------------------------------------

class LauncherTestCase(unittest.TestCase):
    """Starts the real launcher in a world of its own and finds the windows it shows."""

    def make_world(self, **kwargs):
        root = tempfile.mkdtemp(prefix="kv-e2e-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        world = kvdemo.World(Path(root) / "world", **kwargs)
        return world

    def start_launcher(self, world, binary=BINARY, cwd=kvdemo.DIST, env=None, stdout=None, tray=False, shown=True,
                       x11=True, desktop=None):
        """Starts the web server, a desktop (with a notification area when `tray`; none without
        `x11`; `desktop` gives more of kvdemo.Desktop's options) and the launcher (the built one
        in dist/, as ./launch does, unless told otherwise); returns once the main window is
        shown, with its window id in self.main (with `shown` false, once the launcher listens
        for a second start). `env` changes the launcher's environment (None removes a variable);
        its output goes to `stdout`, by default launcher.log in the world. The launcher has no
        session bus unless `env` gives one."""
        self.assertTrue(Path(binary).exists(), f"no launcher at {binary}")
        # Each start stops itself when it fails; once up, the cleanups stop it.
        world.start_server()
        self.addCleanup(world.stop)
        self.desktop = None
        if x11:
            self.desktop = kvdemo.Desktop(tray=tray, **(desktop or {}))
            self.addCleanup(self.desktop.stop)
        # Never the session bus of whoever runs the tests: its panel would take the tray icon.
        no_bus = f"unix:path={world.root / 'no-session-bus'}"
        environment = world.environment(self.desktop.display if x11 else None,
                                        {"WAYLAND_DISPLAY": None, "DBUS_SESSION_BUS_ADDRESS": no_bus,
                                         **({} if x11 else {"DISPLAY": None}), **(env or {})})
        if stdout is None:
            stdout = open(world.root / "launcher.log", "w")
            self.addCleanup(stdout.close)
        self._binary, self._cwd, self._environment, self._stdout = binary, cwd, environment, stdout
        self.launcher = self.run_launcher()
        self.addCleanup(self._end_launcher)
        if shown:
            self.main = kvdemo.wait_for(self._main_window, START_TIMEOUT, "the main window", self.launcher)
        else:
            socket = Path(environment["XDG_RUNTIME_DIR"]) / "kelvarra-client.socket"
            kvdemo.wait_for(socket.exists, START_TIMEOUT, "the launcher to listen", self.launcher)
        return self.launcher

    def run_launcher(self):
        """One more launcher process, as start_launcher started the first one."""
        return subprocess.Popen([str(self._binary)], cwd=self._cwd, env=self._environment,
                                stdin=subprocess.DEVNULL, stdout=self._stdout, stderr=subprocess.STDOUT)

    def _end_launcher(self):
        kvdemo.stop_process(self.launcher, grace=20)

    def windows(self, name=TITLE):
        """Visible windows whose title is exactly `name`."""
        return self.desktop.xdotool("search", "--onlyvisible", "--name", f"^{name}$").split()

    def launcher_windows(self):
        """The launcher's visible windows, its open menus included."""
        return set(self.desktop.xdotool("search", "--onlyvisible", "--class", "kelvarra-client").split())

    def xprop(self, window, name):
        """What xprop says of the property `name` of `window` (empty when it cannot tell)."""
        return subprocess.run(["xprop", "-display", self.desktop.display, "-id", str(window), name],
                              capture_output=True, text=True).stdout

    def maximised(self):
        return "_NET_WM_STATE_MAXIMIZED_HORZ" in self.xprop(self.main, "_NET_WM_STATE")

    def transient_for(self, window):
        """The window that `window` belongs to (WM_TRANSIENT_FOR), or None."""
        out = self.xprop(window, "WM_TRANSIENT_FOR")
        return int(out.split("#")[1], 16) if "#" in out else None

    def _main_window(self):
        # Question boxes carry the application's title too; they belong to the main window.
        mains = [w for w in self.windows() if self.transient_for(w) is None]
        return mains[0] if mains else None

    def question_boxes(self):
        return [w for w in self.windows() if w != self.main]

    def wait_question(self):
        """The question box that the launcher shows over its main window."""
        box = kvdemo.wait_for(self.question_boxes, STEP_TIMEOUT, "a question box")[0]
        self.assertEqual(self.transient_for(box), int(self.main), "the box belongs to the main window")
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", self.xprop(box, "_NET_WM_WINDOW_TYPE"))
        return box

    def answer(self, box, yes):
        """Answers a Yes/No box from the keyboard: Return takes the default Yes, Escape is No."""
        self.desktop.xdotool("windowactivate", "--sync", box)
        self.desktop.xdotool("key", "--clearmodifiers", "Return" if yes else "Escape")
        kvdemo.wait_for(lambda: box not in self.windows(), STEP_TIMEOUT, "the box to close")

    def press_on_main(self, keys):
        self.desktop.xdotool("windowactivate", "--sync", self.main)
        self.desktop.xdotool("key", "--clearmodifiers", keys)

    def click_connect(self):
        """Clicks "Připojit na KvR!", which stands right-justified at the menu bar's end."""
        self.desktop.xdotool("windowactivate", "--sync", self.main)
        width = self.geometry(self.main)["WIDTH"]
        self.click(self.main, width - CONNECT_FROM_RIGHT, CONNECT_FROM_TOP)

    def choose_server(self, position):
        """Chooses the item at `position` (0: the top) of the Servery menu, which lists the
        server entries on top, the list's last entry first."""
        self.desktop.xdotool("windowactivate", "--sync", self.main)
        self.click(self.main, *SERVERY)
        self.desktop.xdotool("key", "--clearmodifiers", *["Down"] * (position + 1), "Return")

    def close_by_konec(self):
        """"Konec" by its shortcut Ctrl+F4; returns the exit code once the process has ended."""
        self.press_on_main("ctrl+F4")
        kvdemo.wait_for(lambda: self.launcher.poll() is not None, STEP_TIMEOUT, "the launcher to end")
        return self.launcher.returncode

    def frame(self, window):
        """(outer rectangle (left, top, width, height), client size) of a managed window, from the
        X server and the window manager's _NET_FRAME_EXTENTS."""
        info = subprocess.run(["xwininfo", "-display", self.desktop.display, "-id", str(window)],
                              capture_output=True, text=True).stdout
        field = {k.strip(): v.strip() for k, v in (l.split(":", 1) for l in info.splitlines() if ":" in l)}
        x, y = int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"])
        w, h = int(field["Width"]), int(field["Height"])
        out = self.xprop(window, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = (int(v) for v in out.split("=")[1].split(","))
        return (x - left, y - top, w + left + right, h + top + bottom), (w, h)

    def tray_icon(self):
        """The launcher's icon once it is docked in the notification area (a window of that
        name outside the tray is not yet an icon one can click)."""
        tree = subprocess.run(["xwininfo", "-display", self.desktop.display, "-root", "-tree"],
                              capture_output=True, text=True).stdout.splitlines()
        panel = next((i for i, line in enumerate(tree) if '("panel" "trayer")' in line), None)
        if panel is None:
            return None
        depth = len(tree[panel]) - len(tree[panel].lstrip())
        for line in tree[panel + 1:]:
            if len(line) - len(line.lstrip()) <= depth:
                break
            if '"kelvarra-client": ("kelvarra-client"' in line:
                return line.split()[0]
        return None

    def click_tray_icon(self, button=1, repeat=1):
        icon = kvdemo.wait_for(self.tray_icon, START_TIMEOUT, "the tray icon", self.launcher)
        self.desktop.xdotool("mousemove", "--window", icon, "10", "10",
                             "click", "--repeat", str(repeat), "--delay", "80", str(button))
        return icon

    def show_from_tray(self):
        """Double-clicks the tray icon; returns the main window once it is shown. On a loaded
        machine the two clicks can reach the X server too far apart to count as a double click,
        so a double click that shows nothing is given again, twice at the most."""
        for attempt in range(3):
            self.click_tray_icon(repeat=2)
            try:
                self.main = kvdemo.wait_for(self._main_window, STEP_TIMEOUT / 3, "the window shown from the tray",
                                            self.launcher)
                return self.main
            except TimeoutError:
                if attempt == 2:
                    raise

    def open_tray_menu(self):
        """Opens the tray icon's menu with a right click; returns its windows. Right after its
        menu was used from the keyboard, the icon misses the first click: the click is then given
        again from off the icon, four times at the most."""
        kvdemo.wait_for(self.tray_icon, START_TIMEOUT, "the tray icon", self.launcher)
        before = self.launcher_windows()
        for attempt in range(5):
            if attempt:
                self.desktop.xdotool("mousemove", "0", "0")
            self.click_tray_icon(button=3)
            try:  # the first click is missed often: the next comes soon
                return kvdemo.wait_for(lambda: self.launcher_windows() - before, 2 if attempt == 0 else STEP_TIMEOUT / 10,
                                       "the tray menu", self.launcher)
            except TimeoutError:
                if attempt == 4:
                    raise

    def tray_menu(self, *keys):
        """Opens the tray icon's menu and presses `keys` in it."""
        self.open_tray_menu()
        self.desktop.xdotool("key", "--clearmodifiers", *keys)

    def active_window(self):
        return self.desktop.xdotool("getactivewindow").strip()

    def geometry(self, window):
        out = self.desktop.xdotool("getwindowgeometry", "--shell", window)
        return {k: int(v) for k, v in (line.split("=") for line in out.split())}

    def click(self, window, x, y):
        self.desktop.xdotool("mousemove", "--window", window, str(x), str(y), "click", "1")

    def on_page(self, window, place):
        """Clicks a control of the Settings dialog at its place in the page shown."""
        self.click(window, place[0] + SETTINGS_PAGE[0], place[1] + SETTINGS_PAGE[1])

    def type_into(self, window, place, text):
        """Replaces the text of the Settings dialog's field at `place` by typing."""
        self.on_page(window, place)
        self.desktop.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.desktop.xdotool("type", "--clearmodifiers", text)

    def assert_ends_within(self, bound, ask):
        """`ask()` closes the launcher: it ends normally within `bound` seconds."""
        asked = time.monotonic()
        ask()
        self.assertEqual(self.launcher.wait(STEP_TIMEOUT), 0)
        self.assertLess(time.monotonic() - asked, bound)

    def assert_placement_stored(self, world, placement):
        """The close stored the outer rectangle `placement` (left, top, width, height)."""
        _, keys = read_registry(world.user_reg)
        left, top, width, height = placement
        self.assertEqual(keys[settings_key("Form")],
                         {"Top": top, "Left": left, "Height": height, "Width": width, "Maximized": 0})

    def region(self, box):
        """The pixels of `box` (left, top, width, height) in the main window's client area."""
        width = self.geometry(self.main)["WIDTH"]
        pixels = self.desktop.capture(self.main)
        left, top, w, h = box
        return b"".join(pixels[((top + row) * width + left) * 3:((top + row) * width + left + w) * 3]
                        for row in range(h))

    def cover(self, x, y):
        """A window of another program over the main window's top-left corner."""
        proc = subprocess.Popen(["xmessage", "-title", "kvcover", "-geometry", f"300x120+{x}+{y}", "cover"],
                                env={"DISPLAY": self.desktop.display, "PATH": "/usr/bin:/bin"},
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(kvdemo.stop_process, proc)
        window = kvdemo.wait_for(lambda: self.windows("kvcover"), STEP_TIMEOUT, "the covering window", proc)[0]
        self.desktop.xdotool("windowactivate", "--sync", window)
        # Moved so that its client area, not only its frame, lies on the spot.
        self.desktop.xdotool("windowmove", "--sync", window, str(x), str(y))
        placed = self.geometry(window)
        self.desktop.xdotool("windowmove", "--sync", window, str(2 * x - placed["X"]), str(2 * y - placed["Y"]))
        return proc

    @staticmethod
    def requested(world, path):
        """The server log's request lines for `path` (as the proxy sees it)."""
        return [r for r in world.requests() if r.split(" ")[1].endswith("kelvarra.cz" + path)]
