"""The restart into a backup restore, typed into the sample backend's page as a person would:
the shell stops the backend, starts a new one with the staged folder and shows its page."""

import unittest

from harness import wait_for
from shell_common import backend_processes as backend_pids
from typed_page import TypedPage

NO_STAGE = "未找到待恢复数据（请先在「完整备份」中上传备份文件）"


class RestartWithRestore(unittest.TestCase):
    def test_restore_replaces_the_backend_and_its_page(self):
        page = TypedPage(self)
        s = page.session
        data = s.sandbox / "data"
        stage = data / "restore" / "staged"
        stage.mkdir(parents=True)
        page.app_env = {"ORLAP_DATA_DIR": str(data)}
        first = page.start()
        self.assertTrue(first["bridge"], first)
        first_pids = wait_for(lambda: backend_pids(str(page.report)), 10,
                              what="the first backend")

        # A data folder without a staged backup: refused, the backend keeps serving.
        page.call("restart_with_restore", {"dataDir": str(s.sandbox / "no-backup")})
        self.assertEqual(page.answer("restart_with_restore"),
                         {"command": "restart_with_restore", "ok": False, "error": NO_STAGE})
        self.assertFalse([l for l in s.log_lines() if l.startswith("restart_with_restore")])
        self.assertEqual(backend_pids(str(page.report)), first_pids)

        # With blanks around it and a trailing separator, as a page might send it.
        page.call("restart_with_restore", {"dataDir": f"  {data}/ "})
        ready = page.app.wait_log("restore complete, backend ready on port ", prefix=True,
                                  timeout=60)
        port = int(ready.rsplit(" ", 1)[1])
        second = wait_for(lambda: page.loads()[1:], 30, what="the new page's load")[0]
        self.assertEqual(second["href"], f"http://127.0.0.1:{port}/")
        self.assertNotEqual(second["href"], first["href"])

        lines = s.log_lines()
        tail = lines[lines.index(f"restart_with_restore: stage={stage}"):]
        self.assertEqual(tail[1:3], ["kill_backend called", "backend killed"])
        spawn = next(l for l in tail if l.startswith("spawn: "))
        self.assertTrue(spawn.endswith(f"app.jar --orlap.restore-stage={stage}"), spawn)
        self.assertNotIn("--orlap.data-dir", spawn)
        self.assertIn(f"[java] restoring from {stage}", tail)
        self.assertLess(tail.index(ready), tail.index(f"navigate to http://127.0.0.1:{port}/"))

        now = backend_pids(str(page.report))
        self.assertEqual(len(now), 1, now)
        self.assertNotIn(now[0], first_pids)

        # Stopped by the shell, neither backend counts as one that ended by itself.
        s.close_window(page.window)
        self.assertEqual(page.app.wait_exit(30), 0)
        self.assertFalse([l for l in s.log_lines() if l.startswith("backend exited by itself")])
        self.assertFalse([l for l in s.log_lines() if l.startswith("启动失败")])


if __name__ == "__main__":
    unittest.main()
