"""One instance per desktop: a second start activates the running window and exits."""

import os
import subprocess
import time
import unittest
from pathlib import Path

from harness import Session, wait_for
from shell_common import NOTICE, session, wm_state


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
                self.assertEqual(s.geometry(win)[2:], (1500, 940))
                self.assertIsNone(first.proc.poll())
                s.run("xdotool", "windowactivate", "--sync", str(s.windows("xmessage")[0]))

    def test_second_start_without_a_window_only_logs(self):
        lock = "cn.marvo.desktop.single.instance"

        def in_cache(s):
            folder = os.path.join(s.env["XDG_CACHE_HOME"], "cn.marvo.desktop")
            os.makedirs(folder, mode=0o700, exist_ok=True)
            return os.path.join(folder, lock)

        def unset(*names):
            return lambda s: [s.env.pop(n) for n in names]

        def set_runtime(value):
            return lambda s: s.env.update(XDG_RUNTIME_DIR=value(s))

        def open_runtime(s):
            os.chmod(s.env["XDG_RUNTIME_DIR"], 0o777)
        # Where the mark lives, and what makes it live there: a runtime folder that is missing,
        # not private or not set is replaced by the per-user cache folder, and only without any
        # home folder the shared temporary folder is used.
        cases = [
            ("runtime dir", lambda s: os.path.join(s.env["XDG_RUNTIME_DIR"], lock),
             lambda s: None),
            ("no runtime dir", in_cache, unset("XDG_RUNTIME_DIR")),
            ("runtime dir missing", in_cache,
             set_runtime(lambda s: str(s.sandbox / "gone"))),
            ("runtime dir relative", in_cache, set_runtime(lambda s: "runtime")),
            ("runtime dir open to others", in_cache, open_runtime),
            ("no home folder", lambda s: os.path.join(s.env["TMPDIR"], "cn.marvo.desktop", lock),
             unset("XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME")),
        ]
        for name, lock_path, prepare in cases:
            with self.subTest(name):
                s = Session(self)
                path = lock_path(s)
                os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
                prepare(s)
                # An instance holds the mark but shows no window yet.
                holder = subprocess.Popen(["flock", path, "sleep", "60"])
                self.addCleanup(lambda h=holder: (h.kill(), h.wait()))
                wait_for(lambda: os.path.exists(path), 5, what="lock file")
                time.sleep(0.2)
                second = s.start()
                self.assertEqual(second.wait_exit(15), 0)
                self.assertEqual(s.log_lines(), [NOTICE])
                self.assertEqual(second.stderr(), "")

    def test_a_runtime_folder_made_after_the_first_start_hides_no_instance(self):
        s = session(self)
        runtime = s.sandbox / "runtime-later"
        s.env["XDG_RUNTIME_DIR"] = str(runtime)
        first = s.start()
        first.wait_window("Velquin")
        runtime.mkdir(mode=0o700)  # as the toolkit's settings backend does
        second = s.start()
        self.assertEqual(second.wait_exit(15), 0)
        self.assertIn(NOTICE, s.log_lines())
        self.assertIsNone(first.proc.poll())
        # And the other way round: the folder gone again.
        runtime.rmdir()
        third = s.start()
        self.assertEqual(third.wait_exit(15), 0)
        self.assertEqual(s.log_lines().count(NOTICE), 2)

    def test_a_lock_that_cannot_be_opened_ends_the_start_and_says_why(self):
        lock = Path("cn.marvo.desktop") / "cn.marvo.desktop.single.instance"
        for name, plant in (("a folder", lambda at: at.mkdir()),
                            ("a link", lambda at: at.symlink_to(at.parent / "elsewhere"))):
            with self.subTest(name):
                s = session(self)
                del s.env["XDG_RUNTIME_DIR"]
                at = Path(s.env["XDG_CACHE_HOME"]) / lock
                at.parent.mkdir(mode=0o700)
                plant(at)
                app = s.start()
                self.assertEqual(app.wait_exit(15), 1)
                lines = s.log_lines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("无法使用单实例锁，本实例退出：" + str(at) + ": "),
                                lines)
                self.assertEqual(s.windows("Velquin"), [])

    def test_only_the_running_instances_window_is_raised(self):
        s = session(self, window_manager=True)
        # Another program's window with the same title, older than ours.
        decoy = subprocess.Popen(["xmessage", "-title", "Velquin", "decoy"], env=s.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (decoy.kill(), decoy.wait()))
        decoy_win = wait_for(lambda: s.windows("Velquin"), 10, what="decoy")[0]
        first = s.start()
        win = wait_for(lambda: [w for w in s.windows("Velquin") if w != decoy_win], 30,
                       what="our window")[0]
        s.minimize(win)
        wait_for(lambda: "HIDDEN" in wm_state(s, win), 5, what="minimized")
        s.run("xdotool", "windowactivate", "--sync", str(decoy_win))
        s.minimize(decoy_win)
        wait_for(lambda: "HIDDEN" in wm_state(s, decoy_win), 5, what="decoy minimized")
        second = s.start()
        self.assertEqual(second.wait_exit(15), 0)
        wait_for(lambda: s.active_window() == win, 5, what="our window activated")
        self.assertIn("HIDDEN", wm_state(s, decoy_win))

    def test_lock_is_released_with_the_process(self):
        s = session(self)
        first = s.start()
        first.wait_window("Velquin")
        first.proc.kill()
        first.proc.wait()
        again = s.start()
        again.wait_window("Velquin")
        self.assertNotIn(NOTICE, s.log_lines())


if __name__ == "__main__":
    unittest.main()
