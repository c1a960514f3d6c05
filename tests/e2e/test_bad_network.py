"""The first activation's update checks on networks that answer nothing: a proxy whose
connections are dropped, a proxy whose name the DNS never resolves, and a proxy that accepts
and never answers. Throughout the checks the window repaints a spot uncovered again, and the
window manager's close ends the launcher at once; the checks end in their status texts, and a
host that gave no answer is not asked again within the activation.

The test runs in a network namespace of its own (loopback only, its own resolver and packet
filter), so nothing it does reaches beyond it."""

import ctypes
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest

import atspi_support
import e2e_support as e2e
from e2e_support import kvdemo

CLONE_NEWNS, CLONE_NEWNET = 0x00020000, 0x40000000
MS_BIND, MS_REC, MS_PRIVATE = 4096, 16384, 1 << 18
DROPPED_PORT = 9  # connections to it are dropped in the namespace
UNRESOLVED_PROXY = "kvproxy.test"
# Never saved and checking at start: the activation runs the client check twice, each ending
# with the pack check, so four version files.
STORE = {"CheckBox2": {"Boolean": 0}, "CheckBox5": {"Boolean": 1}, "wow": {"umístění": e2e.GAME_FOLDER}}
PACK_ERROR = "Chyba při zjišťování nové verze Packu"
REPAINT_BOUND = 1.0
CLOSE_BOUND = 2.0
# All four checks, generously: the first one waits for its host, the others fail at once.
CHECKS_BOUND = 45


def enter_own_network():
    """Moves this process into a new network namespace with only loopback up, a resolver
    that asks a name server on loopback, and a filter that drops connections to
    DROPPED_PORT; its children (the desktop, the launcher) inherit it."""
    libc = ctypes.CDLL(None, use_errno=True)

    def call(result, what):
        if result != 0:
            raise OSError(ctypes.get_errno(), what)
    call(libc.unshare(CLONE_NEWNET | CLONE_NEWNS), "unshare")
    call(libc.mount(b"none", b"/", None, MS_REC | MS_PRIVATE, None), "mount --make-rprivate /")
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    resolver = tempfile.NamedTemporaryFile("w", prefix="kv-resolv-", delete=False)
    resolver.write("nameserver 127.0.0.1\noptions attempts:1 timeout:30\n")
    resolver.close()
    unittest.addModuleCleanup(os.unlink, resolver.name)
    call(libc.mount(resolver.name.encode(), b"/etc/resolv.conf", None, MS_BIND, None), "bind resolv.conf")
    for rule in (["add", "table", "inet", "kvtest"],
                 ["add", "chain", "inet", "kvtest", "out", "{ type filter hook output priority 0; }"],
                 ["add", "rule", "inet", "kvtest", "out", "tcp", "dport", str(DROPPED_PORT), "counter", "drop"]):
        subprocess.run(["nft", *rule], check=True)


def dropped_packets():
    out = subprocess.run(["nft", "list", "chain", "inet", "kvtest", "out"], capture_output=True, text=True,
                         check=True).stdout
    return int(re.search(r"counter packets (\d+)", out).group(1))


class Silent:
    """A listener that takes what comes and never answers: a name server on UDP, or a proxy
    on TCP that accepts connections. Counts what came."""

    def __init__(self, kind, port):
        self.count = 0
        self.held = []
        self.sock = socket.socket(socket.AF_INET, kind)
        self.sock.bind(("127.0.0.1", port))
        self.port = self.sock.getsockname()[1]
        if kind == socket.SOCK_STREAM:
            self.sock.listen(16)
        threading.Thread(target=self._serve, args=(kind,), daemon=True).start()

    def _serve(self, kind):
        while True:
            if kind == socket.SOCK_STREAM:
                connection, _ = self.sock.accept()
                self.held.append(connection)
            else:
                self.sock.recvfrom(4096)
            self.count += 1


def setUpModule():
    global BUS, TREE, P, DNS, STALLED
    if os.geteuid() != 0 or not shutil.which("nft"):
        raise unittest.SkipTest("a network namespace with a packet filter needs root and nft")
    enter_own_network()
    DNS = Silent(socket.SOCK_DGRAM, 53)
    STALLED = Silent(socket.SOCK_STREAM, 0)
    BUS = atspi_support.AccessibilityBus()
    unittest.addModuleCleanup(BUS.stop)
    pyatspi, atspi = BUS.connect()
    TREE = atspi_support.Tree(pyatspi, atspi)
    P = pyatspi


# Each network: the launcher's proxy, and how many attempts to reach it have been seen so far.
NETWORKS = {
    "connections dropped": (lambda: f"http://127.0.0.1:{DROPPED_PORT}", dropped_packets),
    "DNS never answers": (lambda: f"http://{UNRESOLVED_PROXY}:{DROPPED_PORT}", lambda: DNS.count),
    "proxy never answers": (lambda: f"http://127.0.0.1:{STALLED.port}", lambda: STALLED.count),
}


class BadNetwork(e2e.LauncherTestCase):
    def start(self, network):
        """The launcher's first activation on `network`; returns once its first version file
        is on its way."""
        proxy, attempts = NETWORKS[network]
        self.attempts = attempts
        before = attempts()
        world = self.make_world()
        world.seed_store(STORE)
        self.start_launcher(world, env={**BUS.program_environment(), "http_proxy": proxy()})
        kvdemo.wait_for(lambda: attempts() > before, e2e.STEP_TIMEOUT, "the first version file", self.launcher)
        self.attempts_at_start = before
        return world

    def checks_ended(self, world):
        log = world.log.read_text() if world.log.exists() else ""
        return log.count("failed: http://kelvarra.cz/client/aktualizacePack.txt") >= 2

    def assert_repaints(self, reference):
        """Covers the menu bar with another window and uncovers it: the launcher paints it
        again within the bound (no capture begun after the bound shows it unpainted; a slow
        capture on a loaded machine does not count against the launcher)."""
        position = self.geometry(self.main)
        cover = self.cover(position["X"], position["Y"])
        kvdemo.wait_for(lambda: self.region(e2e.MENU_BAR) != reference, e2e.STEP_TIMEOUT, "the cover")
        kvdemo.stop_process(cover)
        uncovered = time.monotonic()
        while True:
            asked = time.monotonic()
            if self.region(e2e.MENU_BAR) == reference:
                break
            self.assertLess(asked - uncovered, REPAINT_BOUND, "the uncovered spot was not repainted")

    def test_the_window_stays_alive_and_the_checks_end_in_their_status_texts(self):
        for network in NETWORKS:
            with self.subTest(network):
                world = self.start(network)
                begun = time.monotonic()
                # The menu bar as painted: its captions are there.
                reference = kvdemo.wait_for(lambda: (r := self.region(e2e.MENU_BAR)) and len(set(r)) > 2 and r,
                                            e2e.STEP_TIMEOUT, "the menu bar")
                probes = 0
                while not self.checks_ended(world) or probes == 0:
                    self.assert_repaints(reference)
                    probes += 1
                    self.assertLess(time.monotonic() - begun, CHECKS_BOUND, "the checks did not end")
                self.assertGreater(probes, 1, "the checks ended before the window was tried")

                app = TREE.application(self.launcher.pid, e2e.START_TIMEOUT)
                labels = [a.name for a in TREE.all(app) if a.getRole() == P.ROLE_LABEL]
                self.assertIn(PACK_ERROR, labels)
                log = world.log.read_text()
                self.assertEqual(log.count("failed: http://kelvarra.cz/client/linux/aktualizace.txt"), 2)
                # One attempt reached the host; the other three checks did not wait for it.
                self.assertEqual(log.count("not asked again"), 3)
                if network == "proxy never answers":
                    self.assertEqual(STALLED.count - self.attempts_at_start, 1)
                self.assertIsNone(self.launcher.poll())
                kvdemo.stop_process(self.launcher)

    def test_the_window_managers_close_ends_the_launcher_at_once(self):
        for network in NETWORKS:
            with self.subTest(network):
                world = self.start(network)
                placement = self.frame(self.main)[0]
                self.desktop.xdotool("windowactivate", "--sync", self.main)
                self.assert_ends_within(CLOSE_BOUND,
                                        lambda: self.desktop.xdotool("key", "--clearmodifiers", "alt+F4"))
                self.assertIn("cancelled: http://kelvarra.cz/client/linux/aktualizace.txt", world.log.read_text())
                self.assert_placement_stored(world, placement)


if __name__ == "__main__":
    unittest.main()
