"""End-to-end harness: the real velquin program on a private X display.

Every test gets its own Xvfb and session bus (so tests can run in parallel and screenshots
show only their own windows), an optional openbox, and a sandbox of temporary folders (HOME, APPDATA,
XDG_RUNTIME_DIR, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_CONFIG_HOME, TMPDIR). Everything it
starts is killed at the test's end.

    import unittest
    from harness import Session

    class MyTest(unittest.TestCase):
        def test_window(self):
            s = Session(self, window_manager=True)   # Xvfb + openbox, cleaned up for you
            app = s.start()                           # the built program (VELQUIN_EXE)
            win = app.wait_window("Velquin")          # X window id of the visible window
            shot = s.screenshot()                     # Image of the whole screen
            self.assertEqual(shot.pixel(960, 540), (0xef, 0xec, 0xe2))
            app.wait_log("resource_dir: ", prefix=True)
            s.close_window(win)                       # WM_DELETE through the window manager
            self.assertEqual(app.wait_exit(), 0)

Session(test, window_manager=False, exe_dir=None, env=None, exe=None)
    exe:     the program to run instead of VELQUIN_EXE (another build of it).
    exe_dir: a folder to run the program from (it is hard-linked or copied there, with the
             page bridge's web-extensions/ folder), so that files beside the executable
             (jre/, app.jar) can be laid out by the test.
    env:     extra environment variables for every program started.
    .start(extra_env=None) -> App      .sandbox (Path) .env (dict)  .display (":N")
    .log_path / .log_lines() -> list of messages (time stamps removed)
    .screenshot(window=None) -> Image   .windows(title, pid=None) -> [ids]
    .windows_of(pid) -> [ids]   .window_name(id) -> str   .close_window(id)
    .geometry(id) -> (x, y, width, height)   .kill_display() (the X server ends at once)
in_order(wanted, lines) -> True when the wanted lines occur in this order
    .xprop(id, prop) -> str            .maximize(id)  .minimize(id)  .active_window()
    .run(*cmd) -> CompletedProcess, on the session's display
App: .proc .pid  .wait_window(title, timeout)  .wait_log(line, timeout, prefix=False)
     .wait_exit(timeout) -> exit code   .stderr() -> text
Image: .width .height .pixel(x, y) -> (r, g, b)  .count(rgb, tolerance, box=None)
       .mask(rgb, tolerance, box=None) -> bytes of 0/1 per pixel, row by row
       .find(rgb, tolerance, box=None) -> (x, y) or None
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent


def default_exe():
    exe = os.environ.get("VELQUIN_EXE")
    if not exe:
        raise RuntimeError("VELQUIN_EXE is not set (CTest sets it to the built program)")
    return Path(exe)


def wait_for(predicate, timeout, step=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(step)


def link_or_copy(source, target):
    """A hard link where the file system allows one, a copy elsewhere; its folder made first
    (0755: the program refuses parts that another user can change)."""
    target = Path(target)
    target.parent.mkdir(mode=0o755, parents=True, exist_ok=True)
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


def in_order(wanted, lines):
    """True when `wanted` occur in `lines` in this order (other lines may come between)."""
    it = iter(lines)
    return all(any(line == w for line in it) for w in wanted)


class Image:
    """An RGB screenshot (decoded from binary PPM)."""

    def __init__(self, ppm: bytes):
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos)
                continue
            end = pos
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise ValueError("not an 8-bit binary PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[pos + 1:pos + 1 + self.width * self.height * 3]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def _mask(self, rgb, tolerance, box):
        """Bytes of 0/1 per pixel of the box (row by row): 1 where the colour is near rgb."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(self.width, x1), min(self.height, y1)
        if x0 >= x1 or y0 >= y1:
            return b"", x0, y0, 0
        stride = self.width * 3
        region = b"".join(self.data[y * stride + x0 * 3:y * stride + x1 * 3]
                          for y in range(y0, y1))
        bits = -1
        for channel, value in enumerate(rgb):
            table = bytes(1 if abs(v - value) <= tolerance else 0 for v in range(256))
            bits &= int.from_bytes(region[channel::3].translate(table), "big")
        size = len(region) // 3
        return bits.to_bytes(size, "big"), x0, y0, x1 - x0

    def mask(self, rgb, tolerance=8, box=None):
        """One byte per pixel of the box, row by row: 1 where the colour is near rgb."""
        return self._mask(rgb, tolerance, box)[0]

    def count(self, rgb, tolerance=8, box=None):
        return self._mask(rgb, tolerance, box)[0].count(1)

    def find(self, rgb, tolerance=8, box=None):
        """The first matching pixel, row by row."""
        mask, x0, y0, width = self._mask(rgb, tolerance, box)
        i = mask.find(1)
        return None if i < 0 else (x0 + i % width, y0 + i // width)


class App:
    def __init__(self, session, proc):
        self.session = session
        self.proc = proc
        self.pid = proc.pid

    def wait_window(self, title, timeout=30):
        """The id of a visible top-level window of this process titled exactly `title`."""
        def look():
            ids = self.session.windows(title, pid=self.pid)
            return ids[0] if ids else None
        return wait_for(look, timeout, step=0.1, what=f"window {title!r}")

    def wait_log(self, line, timeout=30, prefix=False):
        def look():
            for message in self.session.log_lines():
                if message == line or (prefix and message.startswith(line)):
                    return message
            return None
        return wait_for(look, timeout, what=f"log line {line!r}")

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not exit within {timeout}s")

    def stderr(self):
        return Path(self.session.sandbox, f"stderr-{self.pid}.txt").read_text(errors="replace")


class Session:
    def __init__(self, test, window_manager=False, exe_dir=None, env=None, exe=None):
        self.test = test
        self._procs = []
        self.sandbox = Path(tempfile.mkdtemp(prefix="velquin-e2e-"))
        test.addCleanup(self._cleanup)
        self.display = self._start_xvfb()
        folders = {
            "HOME": "home", "APPDATA": "appdata", "XDG_RUNTIME_DIR": "runtime",
            "XDG_DATA_HOME": "data", "XDG_CACHE_HOME": "cache", "XDG_CONFIG_HOME": "config",
            "TMPDIR": "tmp",
        }
        self.env = dict(os.environ)
        for name, folder in folders.items():
            path = self.sandbox / folder
            path.mkdir(mode=0o700)
            self.env[name] = str(path)
        self.env["DISPLAY"] = self.display
        self.env.pop("WAYLAND_DISPLAY", None)
        # A bus of its own: without one, GIO may autolaunch a bus daemon that outlives the program.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._start_session_bus()
        self.env["NO_AT_BRIDGE"] = "1"
        self.env.update(env or {})
        self.exe = Path(exe) if exe is not None else default_exe()
        if exe_dir is not None:
            exe_dir = Path(exe_dir)
            exe_dir.mkdir(parents=True, exist_ok=True)
            extensions = self.exe.parent / "web-extensions"
            for source in [self.exe] + sorted(extensions.glob("*.so")):
                link_or_copy(source, exe_dir / source.relative_to(self.exe.parent))
            self.exe = exe_dir / self.exe.name
        if window_manager:
            self._start_openbox()

    # --- processes -------------------------------------------------------------------------
    def _spawn(self, cmd, env=None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL):
        proc = subprocess.Popen(cmd, env=env or self.env, stdout=stdout, stderr=stderr,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        self._procs.append(proc)
        return proc

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self._procs.append(proc)
        self._xvfb = proc
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        return ":" + number.decode().strip()

    def _start_session_bus(self):
        read_end, write_end = os.pipe()
        proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={write_end}"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self._procs.append(proc)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            address = pipe.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        return address

    def _start_openbox(self):
        self._spawn(["openbox", "--sm-disable"])
        wait_for(lambda: "window id" in self.xprop("root", "_NET_SUPPORTING_WM_CHECK"), 10,
                 what="openbox")

    def start(self, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        err = open(self.sandbox / "stderr.tmp", "wb")
        proc = self._spawn([str(self.exe)], env=env, stderr=err)
        err.close()
        os.replace(self.sandbox / "stderr.tmp", self.sandbox / f"stderr-{proc.pid}.txt")
        return App(self, proc)

    def run(self, *cmd, check=False, timeout=30):
        return subprocess.run(list(cmd), env=self.env, capture_output=True, text=True,
                              check=check, timeout=timeout)

    def _cleanup(self):
        for proc in reversed(self._procs):
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                pass
        shutil.rmtree(self.sandbox, ignore_errors=True)

    def kill_display(self):
        """Ends the X server at once, as a crash or the end of a desktop session would."""
        self._xvfb.kill()
        self._xvfb.wait(10)

    # --- log ---------------------------------------------------------------------------------
    @property
    def log_path(self):
        return Path(self.env["APPDATA"]) / "cn.marvo.desktop" / "desktop.log"

    def log_lines(self):
        try:
            text = self.log_path.read_text(encoding="utf-8", errors="replace")
        except FileNotFoundError:
            return []
        return [re.sub(r"^\[\d*\] ", "", line, count=1) for line in text.splitlines()]

    # --- X -----------------------------------------------------------------------------------
    def xprop(self, window, prop):
        target = ["-root"] if window == "root" else ["-id", str(window)]
        return self.run("xprop", *target, prop).stdout

    def windows(self, title, pid=None):
        cmd = ["xdotool", "search", "--onlyvisible"]
        if pid is not None:
            cmd += ["--pid", str(pid)]
        pattern = "^" + re.sub(r"([!-/:-@\[-`{-~])", r"\\\1", title) + "$"
        out = self.run(*cmd, "--name", pattern).stdout.split()
        return [int(w) for w in out if self.run("xdotool", "getwindowname", w).stdout
                .rstrip("\n") == title]

    def windows_of(self, pid):
        """Every visible window of the process."""
        out = self.run("xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "")
        return [int(w) for w in out.stdout.split()]

    def window_name(self, window):
        return self.run("xdotool", "getwindowname", str(window)).stdout.rstrip("\n")

    def geometry(self, window):
        """(x, y, width, height) of the window's inner area on the screen."""
        out = self.run("xwininfo", "-id", str(window)).stdout
        values = dict(re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", out))
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                               "Width", "Height"))

    def active_window(self):
        m = re.search(r"window id # (0x[0-9a-f]+)", self.xprop("root", "_NET_ACTIVE_WINDOW"))
        return int(m.group(1), 16) if m else None

    def close_window(self, window):
        """A close request as from the frame's close button (needs the window manager)."""
        self.run("wmctrl", "-i", "-c", hex(window), check=True)

    def maximize(self, window):
        self.run("wmctrl", "-i", "-r", hex(window), "-b", "add,maximized_vert,maximized_horz",
                 check=True)

    def minimize(self, window):
        self.run("xdotool", "windowminimize", str(window), check=True)

    def screenshot(self, window=None):
        target = "root" if window is None else hex(window)
        ppm = subprocess.run(["import", "-display", self.display, "-window", target, "-depth", "8", "ppm:-"],
                             capture_output=True, check=True, timeout=30).stdout
        return Image(ppm)
