"""The accessibility tree that a screen reader reads, for the desktop tests: a private session
bus with the AT-SPI bus on it, as a desktop session has them, and lookups in the tree
(pyatspi, imported once the bus is there).
"""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest
import warnings

import e2e_support as e2e
from e2e_support import kvdemo

e2e.find_debian_module("pyatspi")

START_BOUND = kvdemo.START_BOUND


def _dbus_send(env, destination, path, method, *args):
    """The reply's single value (a string or a number) of a method on the session bus."""
    out = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={destination}", path, method, *args],
                         env=env, capture_output=True, text=True, check=True, timeout=START_BOUND).stdout
    value = out.splitlines()[-1].strip()
    kind, _, text = value.partition(" ")
    return text.strip('"') if kind == "string" else int(text)


def _ended(pid):
    """Whether a process is gone (or a zombie: its parent, which is not ours, has to reap it)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


class AccessibilityBus:
    """A session bus of its own with the accessibility bus, started before any program, as a
    desktop session starts it (Qt joins the bus only when it is there at the program's start).
    A failed start stops whatever it had started."""

    def __init__(self):
        self.daemon = None
        self.bus_launcher = None
        self.runtime = tempfile.mkdtemp(prefix="kv-atspi-")  # the accessibility bus's socket
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")}
        env["XDG_RUNTIME_DIR"] = self.runtime
        self.daemon, address = e2e.start_session_bus(env)
        self.env = dict(env, DBUS_SESSION_BUS_ADDRESS=address)
        # Asking for its address starts the accessibility bus (at-spi-bus-launcher).
        self.address = _dbus_send(self.env, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
        self.bus_launcher = _dbus_send(self.env, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.a11y.Bus")

    def program_environment(self):
        """Changes to a program's environment that let it join the tree: the session bus, and
        Qt's bridge switched on as a screen reader switches it on. (Qt finds the accessibility
        bus on the session bus; given the test's own AT_SPI_BUS_ADDRESS it joins no tree.)"""
        return {"DBUS_SESSION_BUS_ADDRESS": self.env["DBUS_SESSION_BUS_ADDRESS"],
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "AT_SPI_BUS_ADDRESS": None}

    def connect(self):
        """pyatspi, reading this bus's tree (and never a desktop's around the test)."""
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["AT_SPI_BUS_ADDRESS"] = self.address
        # pyatspi calls parts of libatspi that are marked deprecated: no noise in the output.
        warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")
        warnings.filterwarnings("ignore", category=ImportWarning)
        import pyatspi
        from gi.repository import Atspi
        return pyatspi, Atspi

    def stop(self):
        # The accessibility bus ends with the session bus; it is ended here when it does not.
        kvdemo.stop_process(self.daemon)
        if self.bus_launcher:
            try:
                kvdemo.wait_for(lambda: _ended(self.bus_launcher), 30, "the accessibility bus to end")
            except TimeoutError:
                os.kill(self.bus_launcher, signal.SIGTERM)
        shutil.rmtree(self.runtime, ignore_errors=True)


class Tree:
    """Lookups in the accessibility tree through pyatspi, with nothing cached: every answer is
    the program's answer now."""

    def __init__(self, pyatspi, atspi):
        self.pyatspi = pyatspi
        self.atspi = atspi

    def application(self, pid, timeout):
        """The application object of the process `pid`, once it has joined the tree."""
        desktop = self.pyatspi.Registry.getDesktop(0)

        def find():
            for app in desktop:
                if app is not None and app.get_process_id() == pid:
                    app.set_cache_mask(self.atspi.Cache.NONE)
                    return app
            return None
        return kvdemo.wait_for(find, timeout, "the program in the accessibility tree")

    def all(self, root):
        """`root` and everything below it, depth first."""
        found, stack = [], [root]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            found.append(node)
            stack.extend(reversed([node.getChildAtIndex(i) for i in range(node.childCount)]))
        return found

    def find(self, root, role, name):
        matches = [a for a in self.all(root) if a.getRole() == role and a.name == name]
        if not matches:
            raise AssertionError(f"no {self.atspi.role_get_name(role)} named {name!r}")
        return matches[0]

    def has(self, accessible, state):
        return accessible.getState().contains(state)

    def focus_events(self):
        """A recorder of the focus as a screen reader follows it: the objects that gain it, in
        order (FocusEvents)."""
        return FocusEvents(self.atspi)


class FocusEvents:
    """The objects that gain the focus, in order, as (role, name, whether its parent lists it):
    a screen reader stops on each and drops one its parent does not list. AT-SPI hands the
    events over while record() runs the main loop."""

    def __init__(self, atspi):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.gained = []
        self.listener = atspi.EventListener.new(self._on)
        self.listener.register("object:state-changed:focused")

    def _on(self, event):
        if not event.detail1:
            return
        source = event.source
        parent = source.parent
        listed = parent is not None and any(parent.getChildAtIndex(i) == source for i in range(parent.childCount))
        self.gained.append((source.getRoleName(), source.name, listed))

    def record(self):
        """Hands over the events that came; returns all gained so far."""
        while self.context.iteration(False):
            pass
        return self.gained

    def stop(self):
        self.listener.deregister("object:state-changed:focused")


def for_module():
    """An accessibility bus for the test module being set up, stopped at the module's end:
    (the bus, its tree, pyatspi)."""
    bus = AccessibilityBus()
    unittest.addModuleCleanup(bus.stop)
    pyatspi, atspi = bus.connect()
    return bus, Tree(pyatspi, atspi), pyatspi
