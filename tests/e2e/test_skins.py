"""Each shipped skin active at start, on the real launcher: the Settings dialog keeps the form's
font and fixed layout (every caption of its check and radio boxes is drawn as wide as without a
skin, so it is whole in its box) and the boxes' indicators stand out from their background
(contrast measured on a screenshot)."""

import unittest
from collections import Counter

import atspi_support
import e2e_support as e2e
from e2e_support import kvdemo

SKINS = ["led.skn", "noc.skn", "zlato.skn"]
INDICATOR = 16  # the indicator and its margin, at a box's left end


def setUpModule():
    global BUS, TREE, P
    BUS, TREE, P = atspi_support.for_module()


class Screenshot:
    def __init__(self, rgb, width):
        self.rgb, self.width = rgb, width

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def region(self, left, top, right, bottom):
        return [(x, y, self.pixel(x, y)) for y in range(top, bottom) for x in range(left, right)]


class Skins(e2e.LauncherTestCase):
    def settings_boxes(self, skin):
        """For each check and radio box of the Settings dialog's first page: its caption, the
        width its caption is drawn with and the strongest contrast of its indicator."""
        world = self.make_world()
        store = dict(e2e.QUIET)
        if skin:
            path = e2e.windows_path(e2e.SOURCE_DIR / "skins" / skin)
            store["skiny"] = {"skiny": path, "Edit5": path, "Boolean": 1}
        world.seed_store(store)
        self.start_launcher(world, env=BUS.program_environment())
        app = TREE.application(self.launcher.pid, e2e.START_TIMEOUT)
        self.press_on_main("F2")
        window = kvdemo.wait_for(lambda: self.windows("Nastavení"), e2e.STEP_TIMEOUT, "the Settings dialog")[0]
        self.desktop.wait_settled(window)
        (left, top, _, _), (width, height) = self.frame(window)
        frame_left, _, frame_top, _ = (int(v) for v in self.xprop(window, "_NET_FRAME_EXTENTS").split("=")[1].split(","))
        origin = (left + frame_left, top + frame_top)
        shot = Screenshot(self.desktop.capture(window), width)
        dialog = next(w for w in app if w is not None and w.name == "Nastavení")
        boxes = {}
        for box in TREE.all(dialog):
            if box.getRole() not in (P.ROLE_CHECK_BOX, P.ROLE_RADIO_BUTTON) or not TREE.has(box, P.STATE_SHOWING):
                continue
            e = box.queryComponent().getExtents(P.DESKTOP_COORDS)
            x0, y0 = e.x - origin[0], e.y - origin[1]
            x1, y1 = min(x0 + e.width, width), min(y0 + e.height, height)
            area = shot.region(x0, y0, x1, y1)
            background = Counter(p for _, _, p in area).most_common(1)[0][0]
            indicator = max(e2e.contrast(p, background) for x, _, p in area if x < x0 + INDICATOR)
            text = [x for x, _, p in area if x >= x0 + INDICATOR and e2e.contrast(p, background) > 1.5]
            boxes[box.name] = (max(text) - min(text) if text else 0, indicator)
        self.assertGreaterEqual(len(boxes), 6, boxes)
        self.doCleanups()
        return boxes

    def test_each_shipped_skin_keeps_the_captions_whole_and_the_indicators_visible(self):
        plain = self.settings_boxes(None)
        for skin in SKINS:
            with self.subTest(skin):
                skinned = self.settings_boxes(skin)
                self.assertEqual(skinned.keys(), plain.keys())
                for name, (text_width, indicator) in skinned.items():
                    self.assertLessEqual(abs(text_width - plain[name][0]), 1, (name, text_width, plain[name][0]))
                    self.assertGreaterEqual(indicator, 3.0, name)


if __name__ == "__main__":
    unittest.main()
