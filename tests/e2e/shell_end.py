"""Ending the shell from outside its windows, as a desktop does: the signals of logging out,
kill and Ctrl-C, the X server gone, a kill outright. Shared by the test_shell_end_* files."""

import os
import shutil
import signal
import tempfile
from pathlib import Path

from harness import Session, in_order, wait_for
from shell_common import backend_processes

HERE = Path(__file__).resolve().parent

# How the shell is ended: (exit code, the line that says why).
ENDS = {
    "SIGTERM": (0, "signal SIGTERM received"),
    "SIGINT": (130, "signal SIGINT received"),
    "SIGHUP": (0, "signal SIGHUP received"),
    "display": (1, "display connection lost: {display}"),
}


def standin_session(test, mode, **kwargs):
    """A session whose program finds the stand-in backend beside it as jre/bin/java."""
    root = Path(tempfile.mkdtemp(prefix="velquin-e2e-standin-"))
    test.addCleanup(shutil.rmtree, root, True)
    (root / "jre" / "bin").mkdir(parents=True)
    launcher = root / "jre" / "bin" / "java"
    shutil.copy(HERE / "standin_backend.py", launcher)
    launcher.chmod(0o755)
    (root / "app.jar").write_bytes(b"")
    s = Session(test, exe_dir=root, **kwargs)
    s.marker = str(s.sandbox)
    s.env["VELQUIN_STANDIN"] = mode
    s.env["VELQUIN_STANDIN_REPORT"] = str(s.sandbox / "pages.txt")
    s.shown = lambda: (s.sandbox / "pages.txt").exists()
    return s


def sample_session(test, starting, **kwargs):
    """A session with the sample backend on the real JVM (held before its port line when
    `starting`)."""
    env = {"VELQUIN_SAMPLE_PAGE": "smoke.html"}
    if starting:
        env["VELQUIN_SAMPLE_DELAY_MS"] = "120000"
    s = Session(test, env=env, **kwargs)
    s.marker = str(s.sandbox / "report.txt")
    s.env["VELQUIN_SAMPLE_REPORT"] = s.marker
    s.shown = lambda: '"loaded"' in _read(s.marker)
    return s


def _read(path):
    try:
        return Path(path).read_text()
    except FileNotFoundError:
        return ""


def end_shell(test, s, end, starting):
    """Starts the program, ends it with `end` while its backend starts or its page shows,
    and checks the exit code, the log and that no backend is left."""
    app = s.start()
    app.wait_window("Velquin")
    backend = wait_for(lambda: backend_processes(s.marker), 60, what="the backend process")
    if starting:
        app.wait_log("spawn: ", prefix=True)
    else:
        app.wait_log("navigate to ", prefix=True, timeout=60)
        wait_for(s.shown, 60, what="the backend's page")
    code, why = ENDS[end]
    why = why.format(display=s.display)
    if end == "display":
        s.kill_display()
    else:
        os.kill(app.pid, getattr(signal, end))
    test.assertEqual(app.wait_exit(30), code, f"{end} while {'starting' if starting else 'shown'}")
    lines = s.log_lines()
    expected = [why, "kill_backend called", "backend killed"]
    if end != "display":  # without a display the loop cannot go on to its run events
        expected += ["run: ExitRequested", "run: Exit", "kill_backend called"]
    test.assertTrue(in_order(expected, lines), (end, starting, lines))
    wait_for(lambda: not backend_processes(s.marker), 10, what=f"the backend {backend} to end")
