"""Closing a window, by its frame or by its page, ends the application."""

import os
import shutil
import tempfile
import unittest

from harness import Session, in_order, wait_for
from shell_common import BUTTON, session


class Closing(unittest.TestCase):
    def test_closing_the_main_window_ends_the_application(self):
        s = session(self, window_manager=True)
        app = s.start()
        win = app.wait_window("Velquin")
        s.close_window(win)
        self.assertEqual(app.wait_exit(20), 0)
        lines = s.log_lines()
        self.assertTrue(in_order(
            ["window close requested", "kill_backend called", "backend killed",
             "run: ExitRequested", "run: Exit", "kill_backend called"], lines), lines)
        # The engine's helper processes end with the program.
        def group_gone():
            try:
                os.killpg(app.pid, 0)
                return False
            except ProcessLookupError:
                return True
        wait_for(group_gone, 10, what="the program's helper processes to end")

    def test_the_error_pages_close_button_ends_the_application(self):
        # The program alone in a folder cannot find its backend: the error window opens.
        alone = tempfile.mkdtemp(prefix="velquin-e2e-alone-")
        self.addCleanup(shutil.rmtree, alone, True)
        s = Session(self, window_manager=True, exe_dir=os.path.join(alone, "app"))
        app = s.start()
        win = wait_for(lambda: next((w for w in s.windows_of(app.pid)
                                     if s.window_name(w).startswith("Velquin启动失败：")), None),
                       30, what="the error window")
        x, y, width, height = s.geometry(win)
        self.assertEqual((width, height), (660, 480))

        def button():
            shot = s.screenshot()
            dark = shot.mask(BUTTON, tolerance=6, box=(x, y, x + width, y + height))
            for row in range(height):
                line = dark[row * width:(row + 1) * width]
                start = line.find(b"\x01" * 50)
                if start >= 0:
                    return x + start + 25, y + row + 4
            return None
        bx, by = wait_for(button, 30, step=0.3, what="the 关闭 button")
        s.run("xdotool", "mousemove", "--sync", str(bx), str(by), "click", "1", check=True)
        self.assertEqual(app.wait_exit(20), 0)
        self.assertTrue(in_order(["window close requested", "kill_backend called",
                                        "run: ExitRequested", "run: Exit", "kill_backend called"],
                                       s.log_lines()), s.log_lines())


if __name__ == "__main__":
    unittest.main()
