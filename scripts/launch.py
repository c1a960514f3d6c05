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

DEMO = kvdemo.TOP / ".demo"
BINARY = kvdemo.TOP / "build" / "kelvarra-client"


def main():
    world = kvdemo.World(DEMO)
    public_key = world.publish_signed_pack("1.2", DEMO / "keys")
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
        launcher = subprocess.Popen([str(BINARY)], cwd=kvdemo.DIST, env=env, stdin=subprocess.DEVNULL)
        if desktop is None:
            return launcher.wait()
        try:
            desktop.find_window("Client- Kelvarra", timeout=60)
            kvdemo.wait_for(lambda: any("/style.css" in r for r in world.requests()), 60, "the news page")
            # Let the page and the first update check settle on screen.
            kvdemo.wait_for(lambda: any("aktualizacePack.txt" in r for r in world.requests()), 60, "the update check")
            subprocess.run(["sleep", "2"])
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
