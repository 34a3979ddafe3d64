"""The whole program with the sample backend on the real JVM: start, navigation, failure
window, and the backend's end with the shell's."""

import json
import shutil
import tempfile
import unittest
from pathlib import Path

from harness import Session, default_exe, wait_for
from shell_common import backend_processes, error_title

LOCK_CONFLICT = ("数据文件正被另一个Velquin实例占用（浏览器版Velquin或另一个桌面窗口正在运行？"
                 "请先关闭它再启动）。")


BEIGE = (0xEF, 0xEC, 0xE2)  # the loading page
SMOKE_GREEN = (0x1F, 0x6F, 0x5C)  # the sample backend's smoke.html


def reports(path):
    try:
        return [json.loads(line) for line in Path(path).read_text().splitlines()]
    except FileNotFoundError:
        return []


class BackendStart(unittest.TestCase):
    def temp_folder(self):
        path = tempfile.mkdtemp(prefix="velquin-e2e-alone-")
        self.addCleanup(shutil.rmtree, path, True)
        return path

    def session(self, **env):
        s = Session(self, window_manager=True, env=env)
        s.report = s.sandbox / "report.txt"
        s.env["VELQUIN_SAMPLE_REPORT"] = str(s.report)
        return s

    def test_main_window_ends_on_the_backends_page_and_close_stops_it(self):
        s = self.session(VELQUIN_SAMPLE_PAGE="smoke.html")
        data = s.sandbox / "题库 data"
        app = s.start({"ORLAP_DATA_DIR": f" \u3000{data}\u00a0\n"})
        win = app.wait_window("Velquin")
        navigate = app.wait_log("navigate to ", prefix=True, timeout=60)
        url = navigate[len("navigate to "):]
        self.assertRegex(url, r"^http://127\.0\.0\.1:\d+/$")
        loaded = wait_for(lambda: [r for r in reports(s.report) if r.get("event") == "loaded"],
                          30, what="the page's load report")
        self.assertEqual(loaded[0]["href"], url)
        # What a person sees: the backend's page (its own green) in place of the loading page.
        shot = wait_for(lambda: (lambda im: im if im.count(SMOKE_GREEN) > im.width * im.height // 2
                                 else None)(s.screenshot(win)), 20, step=0.3,
                        what="the backend's page painted")
        self.assertEqual(shot.count(BEIGE, tolerance=2), 0)

        lines = s.log_lines()
        self.assertIn(f"ORLAP_DATA_DIR={data}", lines)
        self.assertIn(f"[java] Starting SampleBackend with data dir {data}", lines)
        spawn = next(line for line in lines if line.startswith("spawn: "))
        self.assertTrue(spawn.endswith(f" -jar {default_exe().parent}/resources/app.jar "
                                       f"--orlap.data-dir={data}"), spawn)
        self.assertTrue(backend_processes(str(s.report)))

        s.close_window(win)
        self.assertEqual(app.wait_exit(30), 0)
        lines = s.log_lines()
        tail = lines[lines.index("window close requested"):]
        self.assertEqual(tail[:3], ["window close requested", "kill_backend called",
                                    "backend killed"])
        self.assertEqual(tail[-2:], ["run: Exit", "kill_backend called"])
        self.assertEqual(tail.count("backend killed"), 1)
        self.assertEqual(backend_processes(str(s.report)), [])

    def test_failing_backend_opens_the_error_window_with_the_reason(self):
        s = self.session(VELQUIN_SAMPLE_FAIL="org.h2.jdbc.JdbcSQLNonTransientConnectionException:"
                                             " Database may be already in use")
        app = s.start()
        error = "后端启动失败。" + LOCK_CONFLICT
        err_win = app.wait_window(error_title(error), timeout=60)
        self.assertIn(f"启动失败：{error}", s.log_lines())
        main = app.wait_window("Velquin")
        # The main window keeps the loading page; closing the error window ends everything.
        s.close_window(err_win)
        self.assertEqual(app.wait_exit(30), 0)
        self.assertEqual(s.windows("Velquin"), [])
        self.assertNotIn(main, s.windows("Velquin"))

    def test_missing_runtime_names_the_file_in_the_title(self):
        # The program alone in a folder: no resources beside it, none in the current folder.
        alone = Path(self.temp_folder()) / "alone"
        s = Session(self, window_manager=True, exe_dir=alone)
        app = s.start()
        error = "未找到捆绑的 JRE（resources/jre/bin/java）"
        win = app.wait_window(error_title(error), timeout=30)
        self.assertIn(f"启动失败：{error}", s.log_lines())
        s.close_window(win)
        self.assertEqual(app.wait_exit(30), 0)

    def test_closing_while_the_backend_starts_leaves_no_backend(self):
        s = self.session(VELQUIN_SAMPLE_DELAY_MS="4000")
        app = s.start()
        win = app.wait_window("Velquin")
        wait_for(lambda: backend_processes(str(s.report)), 30, what="the backend process")
        s.close_window(win)
        self.assertEqual(app.wait_exit(30), 0)
        self.assertIn("backend killed", s.log_lines())
        self.assertEqual(backend_processes(str(s.report)), [])


if __name__ == "__main__":
    unittest.main()
