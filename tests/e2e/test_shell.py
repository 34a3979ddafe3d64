"""The program's window, single instance and close, under a private X display."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import Session, wait_for

BEIGE = (0xEF, 0xEC, 0xE2)
SEAL_RED = (0xC3, 0x27, 0x2B)
TEXT_GREY = (0x6B, 0x67, 0x5E)
BUTTON = (0x1A, 0x1A, 0x18)
NOTICE = "已有Velquin实例在运行，激活既有窗口后本实例退出"


def geometry(session, window):
    out = session.run("xwininfo", "-id", str(window)).stdout
    values = {k: int(v) for k, v in re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)",
                                                out)}
    return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
            values["Height"])


# The sample backend beside the built program waits this long before it names its port, so
# the main window keeps the loading page for the whole test.
SLOW_BACKEND = {"VELQUIN_SAMPLE_DELAY_MS": "120000"}


def session(test, **kwargs):
    return Session(test, env=SLOW_BACKEND, **kwargs)


def is_subsequence(wanted, lines):
    it = iter(lines)
    return all(any(line == w for line in it) for w in wanted)


def wm_state(session, window):
    return session.xprop(window, "_NET_WM_STATE")


def seal_pixels(shot, box):
    return shot.count(SEAL_RED, tolerance=12, box=box)


class MainWindow(unittest.TestCase):
    def test_opens_centred_with_the_loading_page_painted(self):
        s = session(self, window_manager=True)
        app = s.start()
        win = app.wait_window("Velquin")
        x, y, width, height = geometry(s, win)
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

    def test_title_stays_when_the_page_has_its_own(self):
        s = session(self, window_manager=True)
        app = s.start()
        win = app.wait_window("Velquin")
        time.sleep(1)  # the page's own <title> has long been read
        self.assertEqual(s.run("xdotool", "getwindowname", str(win)).stdout.strip(), "Velquin")


class SingleInstance(unittest.TestCase):
    def test_second_start_restores_and_raises_the_running_window(self):
        s = session(self, window_manager=True)
        first = s.start()
        win = first.wait_window("Velquin")
        # Another window on top, so that raising and activation are visible.
        other = subprocess.Popen(["xmessage", "-geometry", "1900x1000+0+0", "cover"],
                                 env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (other.kill(), other.wait()))
        for state in ("maximized", "minimized"):
            with self.subTest(state=state):
                wait_for(lambda: s.windows("xmessage"), 10, what="xmessage")
                if state == "maximized":
                    s.maximize(win)
                    wait_for(lambda: "MAXIMIZED_HORZ" in wm_state(s, win), 5, what="maximized")
                else:
                    s.minimize(win)
                    wait_for(lambda: "HIDDEN" in wm_state(s, win), 5, what="minimized")
                before = s.log_lines().count(NOTICE)
                second = s.start()
                self.assertEqual(second.wait_exit(15), 0)
                self.assertEqual(s.log_lines().count(NOTICE), before + 1)
                wait_for(lambda: wm_state(s, win).strip().endswith("="), 5,
                         what="normal state")
                wait_for(lambda: s.active_window() == win, 5, what="activation")
                self.assertEqual(geometry(s, win)[2:], (1500, 940))
                self.assertIsNone(first.proc.poll())
                s.run("xdotool", "windowactivate", "--sync", str(s.windows("xmessage")[0]))

    def test_second_start_without_a_window_only_logs(self):
        cases = [
            ("runtime dir", lambda s: os.path.join(s.env["XDG_RUNTIME_DIR"],
                                                   "cn.marvo.desktop.single.instance"), {}),
            ("temporary dir", lambda s: os.path.join(
                s.env["TMPDIR"], f"cn.marvo.desktop.single.instance-{os.getuid()}"),
             {"XDG_RUNTIME_DIR": ""}),
        ]
        for name, lock_path, env in cases:
            with self.subTest(name):
                s = Session(self, env=env)
                # An instance holds the mark but shows no window yet.
                holder = subprocess.Popen(["flock", lock_path(s), "sleep", "60"])
                self.addCleanup(lambda h=holder: (h.kill(), h.wait()))
                wait_for(lambda: os.path.exists(lock_path(s)), 5, what="lock file")
                time.sleep(0.2)
                second = s.start()
                self.assertEqual(second.wait_exit(15), 0)
                self.assertEqual(s.log_lines(), [NOTICE])
                self.assertEqual(second.stderr(), "")

    def test_lock_is_released_with_the_process(self):
        s = session(self)
        first = s.start()
        first.wait_window("Velquin")
        first.proc.kill()
        first.proc.wait()
        again = s.start()
        again.wait_window("Velquin")
        self.assertNotIn(NOTICE, s.log_lines())


class Closing(unittest.TestCase):
    def test_closing_the_main_window_ends_the_application(self):
        s = session(self, window_manager=True)
        app = s.start()
        win = app.wait_window("Velquin")
        s.close_window(win)
        self.assertEqual(app.wait_exit(20), 0)
        lines = s.log_lines()
        self.assertTrue(is_subsequence(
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
        x, y, width, height = geometry(s, win)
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
        self.assertTrue(is_subsequence(["window close requested", "kill_backend called",
                                        "run: ExitRequested", "run: Exit", "kill_backend called"],
                                       s.log_lines()), s.log_lines())


if __name__ == "__main__":
    unittest.main()
