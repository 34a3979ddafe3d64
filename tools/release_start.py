"""One start of the release program, as the README runs it: the sample backend's page must be
shown, and closing the window must end the program with 0 and leave no process behind.

    VELQUIN_EXE=build-release/velquin python3 tools/release_start.py
"""

import json
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))

from harness import Session, wait_for  # noqa: E402

SMOKE_GREEN = (0x1F, 0x6F, 0x5C)  # the sample backend's smoke.html


def processes_with(marker):
    """Processes whose environment holds `marker`: the program and everything it started."""
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if marker.encode() in (entry / "environ").read_bytes():
                    found.append(int(entry.name))
            except OSError:
                pass
    return found


def loaded_reports(path):
    try:
        lines = Path(path).read_text().splitlines()
    except FileNotFoundError:
        return []
    return [r for r in map(json.loads, lines) if r.get("event") == "loaded"]


class ReleaseStart(unittest.TestCase):
    def test_shows_the_backends_page_and_closes_cleanly(self):
        s = Session(self, window_manager=True)
        report = s.sandbox / "report.txt"
        # Only the program and its children get the report path, so it marks them.
        app = s.start({"VELQUIN_SAMPLE_PAGE": "smoke.html", "VELQUIN_SAMPLE_REPORT": str(report)})
        win = app.wait_window("Velquin", timeout=60)
        loaded = wait_for(lambda: loaded_reports(report), 120, what="the backend's page loaded")
        self.assertRegex(loaded[0]["href"], r"^http://127\.0\.0\.1:\d+/$")
        wait_for(lambda: (lambda im: im.count(SMOKE_GREEN) > im.width * im.height // 2)(
            s.screenshot(win)), 60, step=0.3, what="the backend's page painted")
        s.close_window(win)
        self.assertEqual(app.wait_exit(60), 0, app.stderr())
        try:
            wait_for(lambda: not processes_with(str(report)), 30, what="no process left")
        except AssertionError:
            left = [Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode()
                    for pid in processes_with(str(report))]
            self.fail(f"processes left: {left}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
