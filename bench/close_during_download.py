#!/usr/bin/env python3
"""How soon the launcher ends when the desktop asks it to during a slowly served installer,
under Xvfb with openbox. Each run starts the launcher in a fresh demo world that offers an add-on
pack whose 4 MiB installer is served at 16 KiB/s, answers Yes, waits until the partial file is
being written, then asks the launcher to end and measures until its process has ended:
  close    the window manager's close key (Alt+F4) on the main window: the download is
           cancelled, the close stores the settings, the program ends;
  sigterm  SIGTERM, as a session's end sends it: the download is cancelled, nothing is stored.
The measurement starts just before xdotool is run to send the key (its own start, some 10 ms,
is included) or the signal is sent; a run fails when the launcher ends otherwise or leaves the
partial file.

Usage: bench/close_during_download.py [--runs N] [--binary PATH]   (default 5 runs)
"""

import argparse
import signal
import statistics
import sys
import time
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TOP / "tests" / "e2e"))
import e2e_support as e2e  # noqa: E402
from e2e_support import kvdemo  # noqa: E402
from launcher_run import launcher_run  # noqa: E402

INSTALLER = "/client/KvRClientPack.exe"


def one_run(binary, how):
    with launcher_run("kv-close-", pack_installed="1.0") as run:
        world = run.world
        trusted = world.publish_signed_pack("1.3", world.root / "keys", size=4 << 20)
        world.seed_store({"CheckBox2": {"Boolean": 1}, "CheckBox5": {"Boolean": 1},
                          "wow": {"umístění": e2e.GAME_FOLDER}, "aktualizace": {"PublicKey": trusted}})
        world.start_server()
        desktop = run.start_desktop()
        launcher = run.start_launcher(binary, desktop)
        titled = lambda: desktop.xdotool("search", "--onlyvisible", "--name", f"^{e2e.TITLE}$").split()
        main = kvdemo.wait_for(titled, kvdemo.START_BOUND, "the main window", launcher)[0]
        world.serve(INSTALLER, "slow")
        box = kvdemo.wait_for(lambda: [w for w in titled() if w != main], kvdemo.START_BOUND, "the offer", launcher)[0]
        desktop.xdotool("windowactivate", "--sync", box)
        desktop.xdotool("key", "--clearmodifiers", "Return")
        temp = world.cache / "kelvarra-client" / "Temp"
        kvdemo.wait_for(lambda: list(temp.glob("aktualizacePack.exe.tmp-*")), kvdemo.START_BOUND,
                        "the download", launcher)
        if how == "close":
            desktop.xdotool("windowactivate", "--sync", main)
            asked = time.monotonic()
            desktop.xdotool("key", "--clearmodifiers", "alt+F4")
        else:
            asked = time.monotonic()
            launcher.send_signal(signal.SIGTERM)
        code = launcher.wait(kvdemo.START_BOUND)
        ended = time.monotonic() - asked
        if code != (0 if how == "close" else -signal.SIGTERM) or list(temp.glob("aktualizacePack.exe*")):
            raise RuntimeError(f"{how}: ended with {code}, leaving {list(temp.iterdir())}")
        return ended


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--binary", default=str(e2e.BINARY))
    args = parser.parse_args()
    for how in ("close", "sigterm"):
        times = [one_run(args.binary, how) for _ in range(args.runs)]
        print(f"{how} during a download -> launcher ended, {len(times)} runs: "
              f"median {statistics.median(times) * 1000:.0f} ms, max {max(times) * 1000:.0f} ms")


if __name__ == "__main__":
    main()
