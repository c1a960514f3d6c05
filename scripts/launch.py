"""Runs the launcher against the local demo world (see kvdemo.py).

Settings live in .demo/ beside the sources, apart from the user's own. Without a display
the launcher runs under Xvfb; a screenshot is saved and its path printed.
"""

import os
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvdemo  # noqa: E402
import winereg  # noqa: E402

DEMO = kvdemo.TOP / ".demo"
BINARY = kvdemo.TOP / "build" / "kelvarra-client"
# Newer than the launcher's own 2.2: the first activation offers it.
DEMO_CLIENT = "2.3"


def world_shows_news(world):
    """Whether the stored settings open the news page at start (names compare without
    regard to case, as the launcher's do)."""
    if not world.user_reg.exists():
        return False
    _, keys = winereg.read(world.user_reg)
    return winereg.get(winereg.get(keys, kvdemo.settings_key("RadioButton1"), {}), "Boolean") == 1


def main():
    world = kvdemo.World(DEMO)
    # A newer launcher for both platforms and the pack, signed with the demo's own key.
    public_key = world.publish_signed_pack("1.2", DEMO / "keys")
    world.publish_signed_client(DEMO_CLIENT, DEMO / "keys")
    if not world.user_reg.exists():
        # A new player's demo: news at start, and the demo's signing key trusted.
        world.seed_store({"RadioButton1": {"Boolean": 1}, "aktualizace": {"PublicKey": public_key}})
    else:
        world.set_store_value("aktualizace", "PublicKey", public_key)
    world.start_server()
    desktop = None
    try:
        display = os.environ.get("DISPLAY")
        if not display:
            desktop = kvdemo.Desktop()
            display = desktop.display
        env = world.environment(display)
        print(f"Demo web server: http://127.0.0.1:{world.port} (as http://kelvarra.cz through http_proxy)")
        print(f"Settings: {world.user_reg}")
        print(f"Game folder: {world.game}")
        print(f"Published: client {DEMO_CLIENT} ({world.published_package}) and pack 1.2")
        print(f"Files handed to the desktop's opener (xdg-open stand-in) are listed in {world.opener_log}")
        launcher = subprocess.Popen([str(BINARY)], cwd=kvdemo.DIST, env=env, stdin=subprocess.DEVNULL)
        if desktop is None:
            return launcher.wait()
        try:
            main_window = desktop.find_window("Client- Kelvarra", timeout=60)[0]
            if world_shows_news(world):
                kvdemo.wait_for(lambda: kvdemo.shows_news_page(desktop.capture(main_window)), 60,
                                "the news page")
            # The first activation's update check offers the new client; show it if it comes.
            try:
                kvdemo.wait_for(lambda: len(desktop.find_window("Client- Kelvarra")) > 1, 20, "the client offer")
            except TimeoutError:
                pass
            desktop.wait_settled(main_window)
            shot = DEMO / "screenshot.png"
            desktop.screenshot(shot)
            print(f"No display: the launcher ran under Xvfb; screenshot saved to {shot}")
        finally:
            launcher.terminate()
            launcher.wait(20)
        return 0
    finally:
        world.stop()
        if desktop:
            desktop.stop()


if __name__ == "__main__":
    sys.exit(main())
