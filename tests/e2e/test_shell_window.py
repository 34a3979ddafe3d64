"""The main window: its place, size, icon, title and the painted loading page."""

import time
import unittest

from harness import wait_for
from shell_common import BEIGE, SEAL_RED, TEXT_GREY, seal_pixels, session

# What the window would show without the page's colour: the toolkit's grey, or a white view.
UNPAINTED_LOOKS = ((0xF6, 0xF5, 0xF4), (0xFF, 0xFF, 0xFF))


class MainWindow(unittest.TestCase):
    def test_opens_centred_with_the_loading_page_painted(self):
        s = session(self, window_manager=True)
        app = s.start()
        win = app.wait_window("Velquin")
        x, y, width, height = s.geometry(win)
        self.assertEqual((width, height), (1500, 940))
        self.assertLessEqual(abs(x + width / 2 - 960), 2)
        self.assertLessEqual(abs(y + height / 2 - 540), 40)  # the frame's title bar
        hints = s.xprop(win, "WM_NORMAL_HINTS")
        self.assertIn("minimum size: 1080 by 680", hints)
        self.assertIn("_NET_WM_ICON", s.run("xprop", "-id", str(win)).stdout)

        box = (x, y, x + width, y + height)
        shot = wait_for(lambda: (lambda im: im if seal_pixels(im, box) > 2000 else None)(
            s.screenshot()), 30, step=0.3, what="the seal")
        self.assertEqual(shot.pixel(x + 20, y + 20), BEIGE)
        self.assertEqual(shot.pixel(x + width - 20, y + height - 20), BEIGE)
        _, sy = shot.find(SEAL_RED, tolerance=4, box=box)
        left, _ = shot.find(SEAL_RED, tolerance=4, box=(x, sy + 32, x + width, sy + 33))
        self.assertLessEqual(abs(left + 32 - (x + width // 2)), 3)  # 64 px seal, centred
        # The grey starting text sits below the seal.
        text_box = (x + width // 2 - 120, sy + 64, x + width // 2 + 120, sy + 64 + 50)
        self.assertGreater(shot.count(TEXT_GREY, tolerance=40, box=text_box), 40)

        # The engine's zoom keys do nothing: the seal keeps its size.
        before = seal_pixels(shot, box)
        s.run("xdotool", "windowactivate", "--sync", str(win))
        for key in ("ctrl+plus", "ctrl+equal", "ctrl+KP_Add", "ctrl+minus"):
            s.run("xdotool", "key", "--window", str(win), key)
        time.sleep(0.5)
        self.assertLessEqual(abs(seal_pixels(s.screenshot(), box) - before), before * 0.05)

    def test_shows_the_pages_colour_from_the_moment_it_is_mapped(self):
        s = session(self, window_manager=True)
        app = s.start()
        win = app.wait_window("Velquin")

        # The first frame the toolkit draws, whatever its colour: a busy X server can show a
        # mapped window before anything is drawn into it.
        def first_frame():
            im = s.screenshot(win)
            drawn = sum(im.count(rgb, tolerance=2) for rgb in (BEIGE,) + UNPAINTED_LOOKS)
            return im if drawn > im.width * im.height * 0.5 else None

        shot = wait_for(first_frame, 10, what="the window's first frame")
        # Before the engine's first frame as after it: the loading page's colour, never the
        # toolkit's grey or an empty white view. Only the seal and its text may differ.
        width, height = shot.width, shot.height
        self.assertGreater(shot.count(BEIGE, tolerance=2), width * height * 0.95)
        for x, y in ((5, 5), (width - 5, height - 5), (width // 4, height // 2)):
            self.assertEqual(shot.pixel(x, y), BEIGE, (x, y))

    def test_title_stays_when_the_page_has_its_own(self):
        s = session(self, window_manager=True)
        app = s.start()
        win = app.wait_window("Velquin")
        time.sleep(1)  # the page's own <title> has long been read
        self.assertEqual(s.run("xdotool", "getwindowname", str(win)).stdout.strip(), "Velquin")


if __name__ == "__main__":
    unittest.main()
