"""The main window's menu bar reads under the desktop's light and dark themes, on the real
launcher: its captions (the menus' and the right-justified "Připojit na KvR!") stand at 4.5:1
against the bar on a screenshot, also with GTK's Adwaita-dark through Qt's GTK platform theme."""

import unittest
from collections import Counter
from pathlib import Path

import e2e_support as e2e
from e2e_support import kvdemo

GTK_THEME_PLUGIN = Path("/usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqgtk3.so")
THEMES = {
    "the plain look": {},
    "Adwaita-dark": {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"},
}
BAR = (3, 20)  # the rows of the bar's captions in the window


class MenuBarLook(e2e.LauncherTestCase):
    def test_the_bar_reads_under_a_light_and_a_dark_theme(self):
        self.assertTrue(GTK_THEME_PLUGIN.exists(), "scripts/bootstrap installs qt6-gtk-platformtheme")
        for theme, env in THEMES.items():
            with self.subTest(theme):
                world = self.make_world()
                world.seed_store(e2e.QUIET)
                self.start_launcher(world, env=env)
                self.desktop.wait_settled(self.main)
                width = self.geometry(self.main)["WIDTH"]

                def pixels(left, right, rgb=None):
                    rgb = rgb or shot
                    return [tuple(rgb[3 * (y * width + x):3 * (y * width + x) + 3])
                            for y in range(*BAR) for x in range(left, right)]

                def drawn():
                    rgb = self.desktop.capture(self.main)
                    return rgb if len(rgb) >= 3 * width * BAR[1] and len(set(pixels(0, width, rgb))) > 2 else None
                shot = kvdemo.wait_for(drawn, e2e.STEP_TIMEOUT, "the menu bar drawn", self.launcher)
                bar = Counter(pixels(0, width)).most_common(1)[0][0]
                for what, (left, right) in {"the menus": (0, 150),
                                            "Připojit na KvR!": (width - 85, width - 8)}.items():
                    strongest = max(e2e.contrast(p, bar) for p in pixels(left, right))
                    self.assertGreaterEqual(strongest, 4.5, (theme, what, bar))
                self.doCleanups()


if __name__ == "__main__":
    unittest.main()
