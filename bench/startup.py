#!/usr/bin/env python3
"""Start-up time and peak memory of the real launcher under Xvfb with openbox.

Each run starts the launcher in a fresh demo world (a saved setup that opens the news page
at start and checks for no updates, so no question box comes up) and measures from the
exec of the binary:
  mapped   the main window is mapped (visible to the window manager);
  request  the news page's last resource (/style.css) is requested from the web server;
  loaded   the page is on screen: the window shows the painted page header (which needs the
           style sheet), and the window's title is still the launcher's own;
and the peak memory until "loaded": VmHWM of the launcher process and the sum of the
VmHWM of its QtWebEngineProcess descendants (shared pages count once per process, so the
sum is an upper bound), and the proportional set size (PSS) of all of them at "loaded".

Each round also starts the same launcher with no start page ("Nic") and measures "mapped"
for it; the ratio of the two medians (news / Nic) is printed at the end.

Usage: bench/startup.py [--runs N] [--binary PATH]   (default 5 runs, build/kelvarra-client)
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "scripts"))
import kvdemo  # noqa: E402
from resident_pages import descendants  # noqa: E402

TITLE = "Client- Kelvarra"
TIMEOUT = 120


def proc_field(pid, file, field):
    """A "Name:  value kB" field of /proc/<pid>/<file> in kB, or None once the process is gone."""
    try:
        with open(f"/proc/{pid}/{file}") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        pass
    return None


def is_webengine(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return b"QtWebEngineProcess" in f.read().split(b"\0")[0]
    except (FileNotFoundError, ProcessLookupError):
        return False


class MemorySampler(threading.Thread):
    """Keeps the last VmHWM seen of the launcher and of each web-engine process."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid = pid
        self.hwm = {}
        self.stop = threading.Event()

    def sample(self):
        for pid in [self.pid] + [p for p in descendants(self.pid) if is_webengine(p)]:
            value = proc_field(pid, "status", "VmHWM")
            if value is not None:
                self.hwm[pid] = max(value, self.hwm.get(pid, 0))

    def run(self):
        while not self.stop.is_set():
            self.sample()
            self.stop.wait(0.05)

    def pss(self):
        pids = [self.pid] + [p for p in descendants(self.pid) if is_webengine(p)]
        return sum(proc_field(p, "smaps_rollup", "Pss") or 0 for p in pids)


def seed(world, news=True):
    world.seed_store({
        "CheckBox2": {"Boolean": 1},
        "CheckBox5": {"Boolean": 0},
        "RadioButton1": {"Boolean": 1 if news else 0},
        "wow": {"umístění": "C:\\" + kvdemo.GAME_DIR},
    })


def mapped_with_no_start_page(binary, desktop):
    """Exec to the main window mapped, with "Nic" as the start page."""
    with tempfile.TemporaryDirectory(prefix="kvbench-") as tmp:
        world = kvdemo.World(tmp)
        seed(world, news=False)
        world.start_server()
        launcher = None
        try:
            start = time.monotonic()
            launcher = subprocess.Popen([str(binary)], cwd=kvdemo.DIST, env=world.environment(desktop.display),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            kvdemo.wait_for(lambda: desktop.xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$").split(),
                            TIMEOUT, "the main window")
            return time.monotonic() - start
        finally:
            if launcher and launcher.poll() is None:
                launcher.terminate()
                launcher.wait(20)
            world.stop()


def one_run(binary, desktop):
    with tempfile.TemporaryDirectory(prefix="kvbench-") as tmp:
        world = kvdemo.World(tmp)
        seed(world)
        world.start_server()
        launcher = None
        try:
            env = world.environment(desktop.display)
            mapped = {}

            def watch_window():
                # Polled every 50 ms: "xdotool search --sync" retries only twice a second.
                mapped["id"] = kvdemo.wait_for(
                    lambda: desktop.xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$").split(), TIMEOUT,
                    "the main window")[0]
                mapped["at"] = time.monotonic()

            watcher = threading.Thread(target=watch_window, daemon=True)
            watcher.start()
            start = time.monotonic()
            launcher = subprocess.Popen([str(binary)], cwd=kvdemo.DIST, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            sampler = MemorySampler(launcher.pid)
            sampler.start()

            requested = kvdemo.wait_for(
                lambda: any("/style.css" in r for r in world.requests()) and time.monotonic(), TIMEOUT,
                "the news page's style sheet")
            watcher.join(TIMEOUT)
            window = mapped["id"]
            loaded = kvdemo.wait_for(
                lambda: kvdemo.shows_news_page(desktop.capture(window)) and time.monotonic(), TIMEOUT,
                "the news page on screen")
            sampler.stop.set()
            sampler.join()
            sampler.sample()
            pss = sampler.pss()
            title = desktop.xdotool("getwindowname", window).strip()
            if title != TITLE:
                raise RuntimeError(f"the window's title changed to {title!r}")
            launcher_hwm = sampler.hwm.get(launcher.pid, 0)
            engine_hwm = sum(v for p, v in sampler.hwm.items() if p != launcher.pid)
            return {
                "mapped s": mapped["at"] - start,
                "request s": requested - start,
                "loaded s": loaded - start,
                "launcher HWM MiB": launcher_hwm / 1024,
                "web engine HWM MiB": engine_hwm / 1024,
                "total HWM MiB": (launcher_hwm + engine_hwm) / 1024,
                "PSS at loaded MiB": pss / 1024,
                "engine processes": len(sampler.hwm) - 1,
            }
        finally:
            if launcher and launcher.poll() is None:
                launcher.terminate()
                launcher.wait(20)
            world.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--binary", type=Path, default=kvdemo.TOP / "build" / "kelvarra-client")
    args = parser.parse_args()

    desktop = kvdemo.Desktop()
    results = []
    try:
        for i in range(args.runs):
            results.append(one_run(args.binary.resolve(), desktop))
            results[-1]["mapped with Nic s"] = mapped_with_no_start_page(args.binary.resolve(), desktop)
            print(f"run {i + 1}: " + ", ".join(f"{k} {v:.2f}" if isinstance(v, float) else f"{k} {v}"
                                                for k, v in results[-1].items()), flush=True)
    finally:
        desktop.stop()

    print(f"\n{args.runs} runs of {args.binary}, load average {os.getloadavg()[0]:.2f}, {os.cpu_count()} CPUs")
    print(f"{'':22}{'median':>10}{'min':>10}{'max':>10}")
    for key in results[0]:
        values = [r[key] for r in results]
        print(f"{key:22}" + "".join(f"{v:10.2f}" for v in (statistics.median(values), min(values), max(values))))
    ratio = statistics.median(r["mapped s"] for r in results) / statistics.median(r["mapped with Nic s"] for r in results)
    print(f"\nmapped, news page / Nic: {ratio:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
