"""A backend that ends by itself after it was ready is seen at once: reaped, its end logged,
and the error window tells the user. And a signal while a dialog is open still ends all."""

import os
import signal
import unittest
from pathlib import Path

from harness import in_order, wait_for
from shell_common import backend_processes, error_title
from shell_end import sample_session, standin_session
from typed_page import TypedPage

EARLY_EXIT = "后端进程提前退出"


class BackendEndsByItself(unittest.TestCase):
    def test_killed_by_someone_else_opens_the_error_window(self):
        s = sample_session(self, starting=False, window_manager=True)
        app = s.start()
        app.wait_window("Velquin")
        wait_for(s.shown, 60, what="the backend's page")
        [backend] = backend_processes(s.marker)
        os.kill(backend, signal.SIGKILL)
        err_win = app.wait_window(error_title(EARLY_EXIT), timeout=30)
        lines = s.log_lines()
        self.assertTrue(in_order(["backend exited by itself: signal 9",
                                  f"启动失败：{EARLY_EXIT}"], lines), lines)
        self.assertFalse(Path(f"/proc/{backend}").exists(), "reaped, not left a zombie")
        s.close_window(err_win)
        self.assertEqual(app.wait_exit(30), 0)
        self.assertEqual(s.log_lines().count("backend killed"), 0)

    def test_a_crash_carries_its_error_in_the_title(self):
        s = standin_session(self, "crash", window_manager=True)
        app = s.start()
        error = EARLY_EXIT + "。后端异常：java.lang.OutOfMemoryError: Java heap space"
        err_win = app.wait_window(error_title(error), timeout=60)
        self.assertTrue(in_order(["backend exited by itself: exit code 3", f"启动失败：{error}"],
                                 s.log_lines()), s.log_lines())
        s.close_window(err_win)
        self.assertEqual(app.wait_exit(30), 0)


class SignalWhileADialogIsOpen(unittest.TestCase):
    def test_sigterm_closes_the_dialog_and_ends_the_application(self):
        page = TypedPage(self)
        s = page.session
        page.start()
        page.call("pick_directory", {})
        page.dialog("请选择文件夹")
        os.kill(page.app.pid, signal.SIGTERM)
        self.assertEqual(page.app.wait_exit(30), 0)
        self.assertTrue(in_order(["signal SIGTERM received", "kill_backend called",
                                  "backend killed", "run: ExitRequested", "run: Exit"],
                                 s.log_lines()), s.log_lines())
        wait_for(lambda: not backend_processes(str(page.report)), 10, what="the backend to end")


if __name__ == "__main__":
    unittest.main()
