#!/usr/bin/env python3
"""The launcher's memory in the tray and on screen, beside two bare Qt programs, in one run
under Xvfb with openbox and an X tray (trayer).

Footprint = the distinct resident pages of a program and all its helper processes (the web
engine's), each page frame counted once (bench/resident_pages.py). Each program runs in its own
demo world on its own X display. The states, the programs of each side by side at the same time:
  hidden     started hidden in the tray, never shown, after --hidden-wait s (default 60);
  news       the news page shown (the page painted, then 5 s);
  tray       hidden to the tray (minimised) after showing, after --tray-wait s (default 120);
  nic        started shown with no start page ("Nic"), 5 s after the window is mapped.
References: the bare tray app (bench/qt/bare_tray.cpp: the tray icon and its menu, its window
hidden; for "tray" shown and hidden a second later; for "nic" shown) and the bare web view
(bench/qt/bare_web_view.cpp, the news page).
Times, each from the exec of a program until the news page is on screen (a window capture
shows its painted header; the captures bound the resolution to about 0.1 s):
  first paint of the bare web view, started alone;
  show from the tray: a second start of the launcher (the running one's window comes back)
  after the "tray" state, for each launcher in turn.
A state's footprint is the median of 5 samples 1 s apart. "--baseline" is a second launcher
build (the code before a change) measured beside the first.

Needs root: the page frame numbers in /proc/<pid>/pagemap are hidden from other users.

Usage: bench/footprint.py [--binary PATH] [--baseline PATH] [--hidden-wait S] [--tray-wait S]
"""

import argparse
import contextlib
import statistics
import subprocess
import sys
import time
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TOP / "tests" / "e2e"))
import e2e_support as e2e  # noqa: E402
from e2e_support import kvdemo  # noqa: E402
from launcher_run import launcher_run  # noqa: E402
from resident_pages import footprint_mib  # noqa: E402

NEWS = dict(e2e.QUIET, RadioButton1={"Boolean": 1})
NIC = dict(e2e.QUIET, RadioButton1={"Boolean": 0})
HIDDEN = e2e.HIDDEN_IN_TRAY
BOUND = kvdemo.START_BOUND


def median_footprint(pid):
    samples = []
    for _ in range(5):
        samples.append(footprint_mib(pid))
        time.sleep(1)
    return statistics.median(samples)


class Program:
    """One program in a world of its own on a desktop of its own, with a tray."""

    def __init__(self, stack, name, command, store, title):
        self.name, self.command, self.title = name, command, title
        self.run = stack.enter_context(launcher_run("kv-footprint-"))
        self.run.world.seed_store(store)
        self.run.world.start_server()
        self.desktop = self.run.start_desktop(tray=True)
        self.started = time.monotonic()
        self.process = self.run.start_program(command, self.desktop)

    def window(self):
        return kvdemo.wait_for(lambda: self.desktop.xdotool("search", "--onlyvisible", "--name",
                                                            f"^{self.title}$").split(), BOUND, self.title)[0]

    def shows_news_page(self):
        # The window is looked for anew each time: it may not be mapped yet, or be mapped and
        # still not viewable (then the capture fails).
        windows = self.desktop.xdotool("search", "--onlyvisible", "--name", f"^{self.title}$").split()
        try:
            return bool(windows) and kvdemo.shows_news_page(self.desktop.capture(windows[0]))
        except subprocess.CalledProcessError:
            return False

    def wait_news_page(self):
        """Seconds from `self.started` until the news page is on screen."""
        return kvdemo.wait_for(lambda: self.shows_news_page() and time.monotonic(), BOUND,
                               f"the news page of {self.name}") - self.started

    def wait_docked(self):
        kvdemo.wait_for(lambda: (self.run.world.runtime / "kelvarra-client.socket").exists()
                        or self.command[0].name.startswith("bare"), BOUND, self.name)

    def hide_to_tray(self):
        self.desktop.xdotool("windowminimize", self.window())
        kvdemo.wait_for(lambda: not self.desktop.xdotool("search", "--onlyvisible", "--name",
                                                         f"^{self.title}$").split(), BOUND, "the window hidden")

    def show_from_tray(self):
        """A second start of the launcher: seconds until the news page is on screen again."""
        self.started = time.monotonic()
        self.run.start_program(self.command, self.desktop)
        return self.wait_news_page()


def measure(args):
    launchers = {"launcher": args.binary}
    if args.baseline:
        launchers["baseline"] = args.baseline
    tray, web = args.build / "bench" / "bare_tray", args.build / "bench" / "bare_web_view"
    news_url = "http://kelvarra.cz/aktuality.php"
    mib, secs = {}, {}

    print(f"hidden: started hidden, +{args.hidden_wait} s", flush=True)
    with contextlib.ExitStack() as stack:
        programs = [Program(stack, n, [b], dict(NEWS, **HIDDEN), e2e.TITLE) for n, b in launchers.items()]
        programs.append(Program(stack, "bare tray", [tray], NEWS, "Bare tray"))
        for p in programs:
            p.wait_docked()
        time.sleep(args.hidden_wait)
        for p in programs:
            mib[("hidden", p.name)] = median_footprint(p.process.pid)

    print("bare web view: first paint", flush=True)
    with contextlib.ExitStack() as stack:
        view = Program(stack, "bare web view", [web, news_url], NEWS, "Bare web view")
        secs["bare web view first paint"] = view.wait_news_page()
        time.sleep(5)
        mib[("news", "bare web view")] = median_footprint(view.process.pid)

    print(f"news, then tray +{args.tray_wait} s, then show from the tray", flush=True)
    with contextlib.ExitStack() as stack:
        programs = [Program(stack, n, [b], NEWS, e2e.TITLE) for n, b in launchers.items()]
        for p in programs:
            secs[f"{p.name} start to news page"] = p.wait_news_page()
        time.sleep(5)
        for p in programs:
            mib[("news", p.name)] = median_footprint(p.process.pid)
        for p in programs:
            p.hide_to_tray()
        bare = Program(stack, "bare tray", [tray, "--show-then-hide"], NEWS, "Bare tray")
        time.sleep(args.tray_wait)
        for p in programs + [bare]:
            mib[("tray", p.name)] = median_footprint(p.process.pid)
        for p in programs:
            secs[f"{p.name} show from tray to news page"] = p.show_from_tray()

    print("nic: no start page, shown", flush=True)
    with contextlib.ExitStack() as stack:
        programs = [Program(stack, n, [b], NIC, e2e.TITLE) for n, b in launchers.items()]
        programs.append(Program(stack, "bare tray", [tray, "--show"], NIC, "Bare tray"))
        for p in programs:
            p.window()
        time.sleep(5)
        for p in programs:
            mib[("nic", p.name)] = median_footprint(p.process.pid)
    return mib, secs


def report(mib, secs, baseline):
    print("\nfootprint, MiB (distinct resident pages of the process tree, median of 5 samples)")
    names = ["launcher"] + (["baseline"] if baseline else []) + ["bare tray", "bare web view"]
    print(f"{'state':8}" + "".join(f"{n:>15}" for n in names) + f"{'launcher/ref':>14}"
          + (f"{'launcher/base':>15}" if baseline else ""))
    for state in ("hidden", "news", "tray", "nic"):
        ref = mib.get((state, "bare web view" if state == "news" else "bare tray"))
        row = f"{state:8}" + "".join(f"{mib[(state, n)]:15.1f}" if (state, n) in mib else f"{'':>15}" for n in names)
        row += f"{mib[(state, 'launcher')] / ref:13.2f}×"
        if baseline:
            row += f"{mib[(state, 'launcher')] / mib[(state, 'baseline')]:14.2f}×"
        print(row)
    print("\ntimes, s")
    for key, value in secs.items():
        print(f"  {key:40}{value:8.2f}")
    ratio = secs["launcher show from tray to news page"] / secs["bare web view first paint"]
    print(f"  {'show from tray / bare first paint':40}{ratio:7.2f}×")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", type=Path, default=TOP / "build" / "kelvarra-client")
    parser.add_argument("--baseline", type=Path)
    parser.add_argument("--build", type=Path, default=TOP / "build", help="where bench/bare_* were built")
    parser.add_argument("--hidden-wait", type=float, default=60)
    parser.add_argument("--tray-wait", type=float, default=120)
    args = parser.parse_args()
    args.binary = args.binary.resolve()
    args.baseline = args.baseline and args.baseline.resolve()
    report(*measure(args), args.baseline)
    return 0


if __name__ == "__main__":
    sys.exit(main())
