#!/usr/bin/env python3
"""How soon a window hidden in the tray comes back when the tray goes away, under Xvfb with
openbox: a StatusNotifier panel (the watcher on a private session bus, as in the desktop tests),
one whose watcher outlives it as on KDE Plasma (only the host's name goes), or an X tray
(trayer). Each run starts the launcher hidden in the tray of a fresh demo world, ends the
tray, and measures from the moment its end is seen (the watcher's or host's bus name gone, or
trayer's process reaped) until the main window is mapped. The polls cost about 10 ms each
(one xdotool run), which bounds the resolution.

Usage: bench/tray_return.py [--runs N] [--tray sni|plasma|x] [--binary PATH]   (default 5, sni)
"""

import argparse
import statistics
import sys
import time
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TOP / "tests" / "e2e"))
import e2e_support as e2e  # noqa: E402
from e2e_support import kvdemo  # noqa: E402
from launcher_run import launcher_run  # noqa: E402
from status_notifier import WATCHER, StatusNotifierDesktop  # noqa: E402

HIDDEN = dict(e2e.QUIET, **e2e.HIDDEN_IN_TRAY)


def one_run(binary, tray):
    with launcher_run("kv-tray-") as run:
        world = run.world
        world.seed_store(HIDDEN)
        world.start_server()
        desktop = run.start_desktop(tray=tray == "x")
        env = {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={world.root / 'no-bus'}"}
        if tray in ("sni", "plasma"):
            panel = run.stop_at_end(StatusNotifierDesktop(plasma=tray == "plasma"))
            env["DBUS_SESSION_BUS_ADDRESS"] = panel.address
        launcher = run.start_launcher(binary, desktop, env)
        kvdemo.wait_for((world.runtime / "kelvarra-client.socket").exists, kvdemo.START_BOUND, "the launcher")
        if tray == "sni":
            panel.wait_item(launcher)
            panel.watcher.terminate()
            while panel.bus.name_has_owner(WATCHER):
                time.sleep(0.001)
        elif tray == "plasma":
            panel.wait_item(launcher)
            panel.host.terminate()
            while panel.host_names():
                time.sleep(0.001)
        else:
            kvdemo.wait_for(lambda: desktop.xdotool("search", "--onlyvisible", "--class", "kelvarra-client").split(),
                            kvdemo.START_BOUND, "the docked icon")
            desktop.tray.terminate()
            desktop.tray.wait(kvdemo.START_BOUND)
        gone = time.monotonic()
        while not desktop.xdotool("search", "--onlyvisible", "--name", f"^{e2e.TITLE}$").split():
            if time.monotonic() - gone > 30:
                raise TimeoutError("the window did not come back within 30 s")
        return time.monotonic() - gone


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--tray", choices=("sni", "plasma", "x"), default="sni")
    parser.add_argument("--binary", default=str(e2e.BINARY))
    args = parser.parse_args()
    times = [one_run(args.binary, args.tray) for _ in range(args.runs)]
    print(f"{args.tray} tray gone -> window mapped, {len(times)} runs: median {statistics.median(times) * 1000:.0f} ms,"
          f" max {max(times) * 1000:.0f} ms")


if __name__ == "__main__":
    main()
