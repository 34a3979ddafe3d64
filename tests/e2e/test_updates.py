"""The self-updater in the whole program, clicked through the sample backend's main page as a
person would: check (against nginx over TLS on loopback), download from a throttled nginx with
the progress bar, cancel, resume, verify, and the hand-off to a stand-in installer."""

import hashlib
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
import uuid
from pathlib import Path

from harness import Session, wait_for
from shell_common import NOTICE
from shell_end import ENDS

CANCELLED = "下载已取消"
NO_SERVER = "连接更新服务器失败"
BAR_FILL = (0x2F, 0x7D, 0xE1)   # the page's progress bar: done part
BAR_TRACK = (0xE4, 0xE7, 0xEB)  # and the rest

# Records its switches and whether the shell still ran, then leaves a stand-in new executable
# under the shell's name (by rename: the old file may be a hard link to the build's program).
INSTALLER = """#!/bin/sh
for a in "$@"; do case $a in /D=*) dir=${a#/D=};; esac; done
exe="$dir/EXE_NAME"
running=no
for p in /proc/[0-9]*; do
  [ "$(readlink "$p/exe" 2>/dev/null)" = "$exe" ] && running=yes
done
{ for a in "$@"; do echo "arg $a"; done; echo "shell running $running"; } > "$dir/installer.txt"
printf '#!/bin/sh\\necho started >> "$(dirname "$0")/new-started.txt"\\n' > "$dir/new.tmp"
chmod +x "$dir/new.tmp"
mv -f "$dir/new.tmp" "$exe"
exit 0
"""


def reports(path):
    try:
        return [json.loads(line) for line in Path(path).read_text().splitlines()]
    except FileNotFoundError:
        return []


def answers(path, command):
    return [r for r in reports(path) if r.get("command") == command]


def holding(marker):
    """Live processes whose environment holds `marker`."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if marker.encode() in (entry / "environ").read_bytes():
                found.append((int(entry.name), (entry / "cmdline").read_bytes()
                              .replace(b"\0", b" ").decode(errors="replace")))
        except OSError:
            pass
    return found


def running(pid):
    """Whether the process runs (a zombie has ended)."""
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Nginx:
    """One nginx process serving `root` on a loopback port; its access log names each
    request's path, status and Range header."""

    def __init__(self, test, root, port, env, tls=None, rate=None, resume_rate=None):
        """rate: the bandwidth of every response; with resume_rate, only of those without a
        Range header, and ranged ones (a resumed download) get resume_rate."""
        self.dir = Path(tempfile.mkdtemp(prefix="velquin-nginx-"))
        self.port = port
        listen = f"127.0.0.1:{port}" + (" ssl" if tls else "")
        ssl = f"ssl_certificate {tls[0]}; ssl_certificate_key {tls[1]};" if tls else ""
        temp = " ".join(f"{kind}_temp_path {self.dir}/{kind};"
                        for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
        (self.dir / "nginx.conf").write_text(f"""
daemon off; master_process off; pid {self.dir}/nginx.pid; error_log {self.dir}/error.log;
events {{ worker_connections 16; }}
http {{
  log_format requests '$uri $status $http_range';
  access_log {self.dir}/access.log requests;
  {temp}
  types {{ application/json json; }}
  default_type application/octet-stream;
  map $http_range $download_rate {{ "" {rate or 0}; default {resume_rate or rate or 0}; }}
  server {{ listen {listen}; root {root}; {ssl} limit_rate $download_rate; }}
}}
""")
        self.proc = subprocess.Popen(
            ["nginx", "-p", str(self.dir), "-c", str(self.dir / "nginx.conf")], env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        test.addCleanup(self._stop)

        def up():
            if self.proc.poll() is not None:
                raise AssertionError("nginx did not start: " + self._text("error.log"))
            try:
                socket.create_connection(("127.0.0.1", port), 0.2).close()
                return True
            except OSError:
                return False
        wait_for(up, 10, what="nginx")

    def _text(self, name):
        try:
            return (self.dir / name).read_text()
        except FileNotFoundError:
            return ""

    def requests(self):
        return [line.split(" ", 2) for line in self._text("access.log").splitlines()]

    def _stop(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
        self.proc.wait(10)
        shutil.rmtree(self.dir, ignore_errors=True)


class Page:
    """The sample backend's main page in the program's window, clicked through xdotool."""

    def __init__(self, session, app, report):
        self.s, self.report = session, report
        self.win = app.wait_window("Velquin")
        loaded = wait_for(lambda: [r for r in reports(report) if r.get("event") == "loaded"],
                          60, what="the page's load")[0]
        assert loaded["bridge"] and loaded["listening"], loaded
        self.layout = loaded["layout"]
        self.origin = session.geometry(self.win)[:2]

    def click(self, control):
        x, y, w, h = self.layout[control]
        self.s.run("xdotool", "windowactivate", "--sync", str(self.win), check=True)
        self.s.run("xdotool", "mousemove", "--window", str(self.win), str(x + w // 2),
                   str(y + h // 2), "click", "1", check=True)

    def type_manifest(self, manifest):
        self.click("manifest")
        self.s.run("xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace", check=True)
        self.s.run("xdotool", "type", "--delay", "5", json.dumps(manifest), check=True)
        # Typed keys reach the page after xdotool returns; a click must wait for the last.
        wait_for(lambda: [r for r in reports(self.report) if r.get("id") == "manifest-status"
                          and r["text"].startswith(f"Version {manifest['version']}, ")], 30,
                 what="the typed manifest")

    def box(self, control):
        """The control's box on the screen."""
        x, y, w, h = self.layout[control]
        return (self.origin[0] + x, self.origin[1] + y, self.origin[0] + x + w,
                self.origin[1] + y + h)

    def answer(self, command, n):
        """The n-th (1-based) reported answer of `command`."""
        return wait_for(lambda: answers(self.report, command)[n - 1:], 60,
                        what=f"answer {n} of {command}")[0]


class UpdateTest(unittest.TestCase):
    def setUp(self):
        # Registered first, so it runs after every other clean-up.
        self.marker = uuid.uuid4().hex
        self.addCleanup(self._nothing_left)

    def _nothing_left(self):
        try:
            wait_for(lambda: not holding(self.marker), 10, what="no process left")
        except AssertionError:
            raise AssertionError(f"processes left behind: {holding(self.marker)}")

    def session(self, **kwargs):
        s = Session(self, window_manager=True, **kwargs)
        for name in [n for n in s.env if n.lower().endswith("_proxy")]:
            del s.env[name]  # curl goes straight to loopback
        s.env["VELQUIN_SAMPLE_REPORT"] = str(s.sandbox / "report.txt")
        return s

    def start(self, s, **extra):
        """The program, marked so that everything it leaves behind can be found."""
        app = s.start(dict(extra, E2E_UPDATES_MARKER=self.marker))
        return app, Page(s, app, s.env["VELQUIN_SAMPLE_REPORT"])

    def nginx(self, root, port, **kwargs):
        return Nginx(self, root, port, dict(os.environ, E2E_UPDATES_MARKER=self.marker),
                     **kwargs)


class DownloadAndInstall(UpdateTest):
    def test_download_cancel_resume_verify_and_hand_off(self):
        # The program runs from its own folder, which therefore is the install folder.
        app_dir = Path(tempfile.mkdtemp(prefix="velquin-app-"))
        self.addCleanup(shutil.rmtree, app_dir, True)
        build_exe = Path(os.environ["VELQUIN_EXE"])
        (app_dir / "resources").symlink_to(build_exe.parent / "resources")
        s = self.session(exe_dir=app_dir)
        report = s.env["VELQUIN_SAMPLE_REPORT"]

        www = s.sandbox / "www"
        (www / "releases").mkdir(parents=True)
        installer = INSTALLER.replace("EXE_NAME", build_exe.name)
        padding = "".join(f"# {i:06d} {'-' * 70}\n" for i in range(5000))  # 400 kB
        body = (installer + padding).encode()
        (www / "releases" / "setup.exe").write_bytes(body)
        # The first attempt is too slow to finish before it is cancelled, however busy the
        # machine; the resumed one fetches the rest in seconds.
        server = self.nginx(www, free_port(), rate="4k", resume_rate="48k")
        version = "9.9.9"
        manifest = {"version": version,
                    "url": f"http://127.0.0.1:{server.port}/releases/setup.exe",
                    "sha256": hashlib.sha256(body).hexdigest().upper(), "size": len(body)}
        updates = Path(s.env["XDG_CACHE_HOME"]) / "cn.marvo.desktop"
        target = updates / f"marvo-setup-{version}-x64-setup.exe"

        app, page = self.start(s)
        page.type_manifest(manifest)

        # First attempt: cancelled while the throttled download runs.
        first_start = len(reports(report))
        page.click("download")

        def moving():
            return [r for r in reports(report)[first_start:]
                    if r.get("event") == "progress" and 0 < r["downloaded"] < len(body)]
        wait_for(moving, 30, what="a progress event of a running download")
        shot = wait_for(lambda: (lambda im: im if im.count(BAR_FILL, 12, page.box("bar")) > 100
                                 else None)(s.screenshot()), 30, step=0.2,
                        what="the progress bar")
        bar = page.box("bar")
        self.assertGreater(shot.count(BAR_FILL, 12, bar), 100)
        self.assertGreater(shot.count(BAR_TRACK, 6, bar), 100)  # not yet full
        self.assertLess(target.stat().st_size, len(body))  # still running when cancelled
        page.click("cancel")
        self.assertEqual(page.answer("download_update", 1),
                         {"command": "download_update", "ok": False, "error": CANCELLED})
        self.assertEqual(page.answer("cancel_update", 1),
                         {"command": "cancel_update", "ok": True, "value": None})
        partial = target.stat().st_size
        self.assertTrue(0 < partial < len(body), partial)
        self.assertEqual(body[:partial], target.read_bytes())

        # Second attempt: continues from the partial file and verifies.
        second_start = len(reports(report))
        page.click("download")
        self.assertEqual(page.answer("download_update", 2),
                         {"command": "download_update", "ok": True, "value": None})

        def progress(lines):
            return [(r["downloaded"], r["total"]) for r in lines if r.get("event") == "progress"]
        first = progress(reports(report)[first_start:second_start])
        second = progress(reports(report)[second_start:])
        self.assertEqual({total for _, total in first + second}, {len(body)})
        for events in (first, second):
            done = [d for d, _ in events]
            self.assertEqual(done, sorted(done))
        self.assertLess(first[-1][0], len(body))  # a cancelled download sends no final event
        self.assertLessEqual(first[-1][0], partial)
        self.assertGreaterEqual(second[0][0], partial)
        self.assertEqual(second[-1], (len(body), len(body)))
        self.assertGreater(len(second), 2)
        self.assertEqual([r[:2] for r in server.requests()],
                         [["/releases/setup.exe", "200"], ["/releases/setup.exe", "206"]])
        self.assertEqual(server.requests()[1][2], f"bytes={partial}-")

        # The hand-off: the shell ends 1.2 s after the call; the runner takes over.
        clicked = time.monotonic()
        page.click("install")
        app.wait_log(f"install_update: spawning runner, install_dir={app_dir}", timeout=30)
        logged = time.monotonic()
        self.assertEqual(app.wait_exit(30), 0)
        ended = time.monotonic()
        self.assertGreaterEqual(ended - clicked, 1.2)
        self.assertLess(ended - logged, 3.0)

        started = app_dir / "new-started.txt"
        wait_for(started.exists, 120, step=0.2, what="the new executable's start")
        self.assertEqual((app_dir / "installer.txt").read_text().splitlines(),
                         ["arg /S", f"arg /D={app_dir}", "shell running no"])
        self.assertTrue((app_dir / build_exe.name).read_text().startswith("#!/bin/sh"))
        self.assertEqual(build_exe.read_bytes()[:4], b"\x7fELF")
        self.assertEqual(updates.stat().st_mode & 0o022, 0)
        wait_for(lambda: not list(updates.glob("marvo-*")), 10,
                 what="the installer and the runner script deleted")
        # The backend ends with the shell, the runner and the new executable by themselves.
        wait_for(lambda: [p for p, _ in holding(self.marker)] == [server.proc.pid], 20,
                 what="the program's processes gone")
        self.assertEqual(started.read_text(), "started\n")


class DownloadEnds(UpdateTest):
    """However the shell ends while the download tool runs, the tool ends with it."""

    def test_every_end_stops_the_download_tool(self):
        servers = set()
        for end in [*ENDS, "close", "SIGKILL", "SIGSEGV"]:
            with self.subTest(end=end):
                s = self.session()
                www = s.sandbox / "www"
                (www / "releases").mkdir(parents=True)
                body = os.urandom(2 * 1024 * 1024)
                (www / "releases" / "setup.exe").write_bytes(body)
                server = self.nginx(www, free_port(), rate="8k")
                servers.add(server.proc.pid)
                manifest = {"version": "9.9.9",
                            "url": f"http://127.0.0.1:{server.port}/releases/setup.exe",
                            "sha256": hashlib.sha256(body).hexdigest(), "size": len(body)}
                app, page = self.start(s)
                page.type_manifest(manifest)
                page.click("download")
                tool = wait_for(lambda: [p for p, cmd in holding(self.marker)
                                         if cmd.startswith("curl ")], 30,
                                what="the download tool")[0]
                if end == "display":
                    s.kill_display()
                elif end == "close":
                    s.close_window(page.win)
                else:
                    os.kill(app.pid, getattr(signal, end))
                app.wait_exit(30)
                wait_for(lambda: not running(tool), 10,
                         what=f"the download tool to end after {end}")
                wait_for(lambda: {p for p, _ in holding(self.marker)} <= servers, 10,
                         what=f"nothing of the program left after {end}")


class CheckOverTls(UpdateTest):
    """The program built with the update host 127.0.0.1 and the loopback test port (otherwise
    the same program), against nginx over TLS with a certificate made here."""

    def setUp(self):
        super().setUp()
        self.port = int(os.environ["VELQUIN_E2E_UPDATE_PORT"])
        self.exe = os.environ["VELQUIN_LOOPBACK_EXE"]
        self.certs = Path(tempfile.mkdtemp(prefix="velquin-tls-"))
        self.addCleanup(shutil.rmtree, self.certs, True)
        self.cert, self.key = self.certs / "cert.pem", self.certs / "key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", str(self.key), "-out", str(self.cert)],
                       check=True, capture_output=True)
        self.www = self.certs / "www"
        (self.www / "updates").mkdir(parents=True)
        self.latest = self.www / "updates" / "latest.json"

    def test_newer_same_and_missing_manifest(self):
        s = self.session(exe=self.exe)
        server = self.nginx(self.www, self.port, tls=(self.cert, self.key))
        self.latest.write_text(json.dumps({
            "url": " https://127.0.0.1/x.exe", "channel": "stable", "version": "0.1.20-1",
            "sha256": "  " + "ABCDEF0123456789" * 4 + " "}))
        app, page = self.start(s, CURL_CA_BUNDLE=str(self.cert))

        page.click("check")
        offered = page.answer("check_update", 1)
        self.assertTrue(offered["ok"], offered)
        self.assertEqual(list(offered["value"].items()), [
            ("version", "0.1.20-1"), ("url", " https://127.0.0.1/x.exe"),
            ("sha256", "abcdef0123456789" * 4), ("size", 0), ("notes", None)])
        # The page takes the answer as the manifest to download.
        wait_for(lambda: {"event": "status", "id": "manifest-status",
                          "text": "Version 0.1.20-1, 0.0 KB"} in reports(page.report), 10,
                 what="the manifest shown")

        self.latest.write_text('{"version": "0.1.20", "url": "u", "sha256": "s"}')
        page.click("check")
        self.assertEqual(page.answer("check_update", 2),
                         {"command": "check_update", "ok": True, "value": None})

        self.latest.unlink()
        page.click("check")
        self.assertEqual(page.answer("check_update", 3),
                         {"command": "check_update", "ok": False, "error": NO_SERVER})
        self.assertEqual([r[:2] for r in server.requests()],
                         [["/updates/latest.json", "200"]] * 2 + [["/updates/latest.json",
                                                                    "404"]])

    def test_a_server_the_system_does_not_trust_is_refused(self):
        s = self.session(exe=self.exe)
        server = self.nginx(self.www, self.port, tls=(self.cert, self.key))
        self.latest.write_text('{"version": "9.0.0", "url": "u", "sha256": "s"}')
        app, page = self.start(s)
        page.click("check")
        self.assertEqual(page.answer("check_update", 1),
                         {"command": "check_update", "ok": False, "error": NO_SERVER})
        self.assertEqual(server.requests(), [])  # refused in the handshake


class AnotherUser(UpdateTest):
    """A second local account plants files at every fixed name of the old shared-folder
    scheme, and tries the program's own folders: nothing of it is used, and the program still
    starts, keeps to one instance and updates."""

    OTHER = "velquin-other"

    def other_user(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to create and act as a second user")
        try:
            return pwd.getpwnam(self.OTHER)
        except KeyError:
            pass
        made = subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                               "/usr/sbin/nologin", self.OTHER], capture_output=True, text=True)
        if made.returncode != 0 and "already exists" not in made.stderr:
            self.skipTest(f"cannot create a second user: {made.stderr.strip()}")
        return pwd.getpwnam(self.OTHER)

    def as_other(self, user, script, *args, data=b""):
        return subprocess.run(["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}",
                               "--clear-groups", "--", "sh", "-c", script, "sh", *args],
                              input=data, capture_output=True)

    def test_planted_files_never_run_and_the_program_still_starts_and_updates(self):
        other = self.other_user()
        shared = Path(tempfile.mkdtemp(prefix="velquin-shared-"))
        self.addCleanup(shutil.rmtree, shared, True)
        os.chmod(shared, 0o1777)
        app_dir = Path(tempfile.mkdtemp(prefix="velquin-app-"))
        self.addCleanup(shutil.rmtree, app_dir, True)
        build_exe = Path(os.environ["VELQUIN_EXE"])
        (app_dir / "resources").symlink_to(build_exe.parent / "resources")
        s = self.session(exe_dir=app_dir, env={"TMPDIR": str(shared)})
        for name in ("APPDATA", "XDG_RUNTIME_DIR"):  # the folders that used to fall back
            del s.env[name]
        home = Path(s.env["HOME"])
        victim = home / ".profile"
        victim.write_text("victim\n")

        www = s.sandbox / "www"
        (www / "releases").mkdir(parents=True)
        body = INSTALLER.replace("EXE_NAME", build_exe.name).encode()
        (www / "releases" / "setup.exe").write_bytes(body)
        server = self.nginx(www, free_port())
        version = "9.9.9"
        manifest = {"version": version,
                    "url": f"http://127.0.0.1:{server.port}/releases/setup.exe",
                    "sha256": hashlib.sha256(body).hexdigest(), "size": len(body)}

        planted_ran = shared / "planted-ran"
        evil = f"#!/bin/sh\n: > {planted_ran}\n".encode()
        installer_name = f"marvo-setup-{version}-x64-setup.exe"
        plants = [
            # the genuine installer, full size, ready to be swapped after its verification
            (installer_name, 'cat > "$1" && chmod 666 "$1"', body),
            ("marvo-update-runner.sh", 'cat > "$1" && chmod 777 "$1"', evil),
            ("marvo-update-runner.cmd", 'ln -s "$2" "$1"', b""),
            ("cn.marvo.desktop", 'mkdir -m 777 "$1"', b""),
            (f"cn.marvo.desktop.single.instance-{os.getuid()}", 'mkfifo -m 666 "$1"', b""),
        ]
        for name, script, data in plants:
            done = self.as_other(other, script, str(shared / name), str(victim), data=data)
            self.assertEqual(done.returncode, 0, done.stderr)

        app, page = self.start(s)
        state = home / ".local" / "state" / "cn.marvo.desktop"
        updates = Path(s.env["XDG_CACHE_HOME"]) / "cn.marvo.desktop"
        self.assertTrue((state / "desktop.log").read_text().startswith("["))
        # The program's own folders are out of the other user's reach.
        for folder in (state, updates):
            self.assertEqual(folder.stat().st_mode & 0o022, 0)  # made by us or by WebKit
            tried = self.as_other(other, 'cp "$1" "$2"', str(shared / installer_name),
                                  str(folder / installer_name))
            self.assertNotEqual(tried.returncode, 0)

        second = s.start()
        self.assertEqual(second.wait_exit(15), 0)
        wait_for(lambda: NOTICE in (state / "desktop.log").read_text(), 10,
                 what="the second start's notice")

        page.type_manifest(manifest)
        page.click("download")
        self.assertEqual(page.answer("download_update", 1),
                         {"command": "download_update", "ok": True, "value": None})
        # Fetched into the program's own folder, not taken from the planted copy.
        self.assertEqual([r[:2] for r in server.requests()], [["/releases/setup.exe", "200"]])
        self.assertEqual((updates / installer_name).read_bytes(), body)

        page.click("install")
        self.assertEqual(app.wait_exit(30), 0)
        started = app_dir / "new-started.txt"
        wait_for(started.exists, 120, step=0.2, what="the new executable's start")
        wait_for(lambda: not list(updates.glob("marvo-*")), 10,
                 what="the installer and the runner script deleted")
        wait_for(lambda: [p for p, _ in holding(self.marker)] == [server.proc.pid], 20,
                 what="the program's processes gone")

        self.assertFalse(planted_ran.exists())
        self.assertEqual(victim.read_text(), "victim\n")
        for name, _, data in plants:
            planted = (shared / name).lstat()
            self.assertEqual(planted.st_uid, other.pw_uid, name)
        self.assertEqual((shared / installer_name).read_bytes(), body)
        self.assertEqual((shared / "marvo-update-runner.sh").read_bytes(), evil)


if __name__ == "__main__":
    unittest.main()
