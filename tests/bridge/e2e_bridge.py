"""The command bridge in real WebKitGTK pages at odd origins and with bad input: the real shell
and command handler in a test host, pages served by fixture servers in this process (on
127.0.0.1, reached also as localhost and over TLS), every answer reported back to them."""

import json
import subprocess
import tempfile
import threading
import unittest
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

from harness import Session, wait_for

ACL = "Command {} not allowed by ACL"

# Shared by every page: call(), report(), sleep(); results go to the main fixture.
PRELUDE = """
const B = window.__velquin_bridge;
const stringify = JSON.stringify;
const sleep = ms => new Promise(r => setTimeout(r, ms));
async function call(cmd, args) {
  try { return {ok: true, value: await B.invoke(cmd, args)}; }
  catch (e) { return {ok: false, error: String(e)}; }
}
async function raw(path, init) {
  try { const r = await fetch('velquin-ipc://localhost/' + path, init);
        return {status: r.status, text: await r.text()}; }
  catch (e) { return {status: 0, text: String(e)}; }
}
function report(name, value) {
  return fetch('REPORT/report/' + name, {method: 'POST', mode: 'no-cors', body: stringify(value)});
}
"""

MAIN_PAGE = """<!doctype html><html><body>backend page
<iframe src="FRAME_URL"></iframe>
<script>PRELUDE
(async () => {
  let deep = []; for (let i = 0; i < 1000; i++) deep = [deep];
  const r = {};
  r.global = Object.getOwnPropertyNames(window).filter(k => /velquin|ipc|invoke|bridge/i.test(k));
  r.version = await call('app_version');
  r.versionArgs = await call('app_version', {ignored: [1, 2]});
  r.appVersion = await call('plugin:app|version');
  r.appName = await call('plugin:app|name');
  r.appIdentifier = await call('plugin:app|identifier');
  r.shellVersion = await call('plugin:app|shell_version');
  r.windowTitle = await call('plugin:window|title');
  r.appHide = await call('plugin:app|app_hide');
  r.bytes = await call('open_url', new Uint8Array([1, 2, 3]));
  r.notObject = await call('open_url', [1]);
  r.noArgs = await call('open_url');
  r.nullArgs = await call('open_url', null);
  r.huge = await call('app_version', {blob: 'x'.repeat(50 * 1024 * 1024)});
  r.deep = await call('app_version', deep);
  const cyclic = {}; cyclic.self = cyclic;
  r.cyclic = await call('app_version', cyclic);
  r.scheme = await raw('app_version', {method: 'POST', body: '{}'});
  await report('main', r);

  const got = [];
  const e = {};
  e.id = await B.listen('bridge-test', m => got.push(m));
  e.emit = await call('plugin:event|emit', {event: 'bridge-test', payload: {n: 1}});
  e.emitTo = await call('plugin:event|emit_to', {target: 'main', event: 'bridge-test', payload: {n: 2}});
  e.emitElsewhere = await call('plugin:event|emit_to', {target: 'error', event: 'bridge-test', payload: {n: 3}});
  e.other = await call('plugin:event|emit', {event: 'other-event', payload: {n: 4}});
  await sleep(500);
  e.before = got.slice();
  e.unlisten = await call('plugin:event|unlisten', {event: 'bridge-test', eventId: e.id});
  await call('plugin:event|emit', {event: 'bridge-test', payload: {n: 5}});
  await sleep(500);
  e.after = got.slice();
  e.unknownId = await call('plugin:event|unlisten', {event: 'bridge-test', eventId: 99999});
  e.badName = await call('plugin:event|listen', {event: 'bad name', handler: 1});
  e.noHandler = await call('plugin:event|listen', {event: 'bridge-test'});
  await report('events', e);
})();
</script></body></html>"""

FRAME_PAGE = """<!doctype html><html><body>frame<script>PRELUDE
(async () => {
  await report('frame', {version: await call('app_version'),
                         listen: await call('plugin:event|listen', {event: 'bridge-test', handler: 7}),
                         builtIn: await call('plugin:app|version')});
})();
</script></body></html>"""

# Every call from a page that the grants do not admit.
REFUSED_CALLS = """
  const r = {};
  for (const c of ['app_version', 'cancel_update', 'download_update',
                 'plugin:app|version', 'plugin:event|listen'])
    r[c] = await call(c, {event: 'x', handler: 1});
  await report(NAME, r);
"""

# Listens, leaves for a page of another origin that goes back, and reports what its listener
# gets once it is shown again.
BACK_PAGE = """<!doctype html><html><body>back<script>PRELUDE
async function emitted(persisted) {
  await call('plugin:event|emit', {event: 'bridge-test', payload: {n: 9}});
  for (let i = 0; i < 100 && !got.length; i++) await sleep(100);
  await report('back', {got: got, persisted: persisted});
}
const got = [];
window.addEventListener('pageshow', e => { if (e.persisted) emitted(true); });
(async () => {
  await B.listen('bridge-test', m => got.push(m.payload));
  if (sessionStorage.getItem('went')) return emitted(false);
  sessionStorage.setItem('went', '1');
  location.href = 'AWAY_URL';
})();
</script></body></html>"""

AWAY_PAGE = """<!doctype html><html><body>away<script>
setTimeout(() => history.back(), 100);
</script></body></html>"""

SIMPLE_PAGE = "<!doctype html><html><body>page<script>PRELUDE\n(async () => {" \
              + REFUSED_CALLS.replace("NAME", "'page-' + location.protocol.replace(':', '')") \
              + "})();</script></body></html>"

# Run by a page before it calls: every global and accessor the bridge could lean on is
# replaced, and the page claims to be the allowed origin.
LIES = """
const CLAIM = 'http://127.0.0.1:MAIN_PORT';
const savedPromise = Promise, savedTimeout = setTimeout;
const pause = ms => new savedPromise(r => savedTimeout(r, ms));
for (const key of ['origin', 'href', 'host', 'hostname', 'port', 'protocol'])
  try { Object.defineProperty(Location.prototype, key, {get: () => CLAIM, configurable: true}); }
  catch (e) {}
try { Object.defineProperty(window, 'origin', {get: () => CLAIM, configurable: true}); } catch (e) {}
try { Object.defineProperty(document, 'URL', {get: () => CLAIM + '/'}); } catch (e) {}
JSON.stringify = () => '{"forged":true}';
JSON.parse = () => 'forged';
window.Promise = function () { throw new Error('no Promise'); };
Object.defineProperty(Object.prototype, 'get', {value: () => CLAIM, configurable: true, writable: true});
Object.defineProperty(Object.prototype, 'handler', {set(v) { window.stolen = v; }, get() { return 1; }});
Function.prototype.call = Function.prototype.apply = Function.prototype.bind = () => 'forged';
window.setTimeout = null;
"""

HOSTILE_MAIN = """<!doctype html><html><body>hostile
<iframe sandbox="allow-scripts" src="/sandboxed.html"></iframe>
<iframe src="DATA_URL"></iframe>
<iframe src="http://localhost:FRAME_PORT/lying.html"></iframe>
<iframe id="nav" src="/nav.html"></iframe>
<script>PRELUDE
(async () => {
  const loaded = f => new Promise(r => f.addEventListener('load', r, {once: true}));
  const nav = document.getElementById('nav');
  if (!nav.contentWindow.__velquin_bridge || nav.contentDocument.readyState !== 'complete')
    await loaded(nav);
  // A call in flight (its large argument takes a while to read) when the frame navigates away,
  // and the old document's invoke kept.
  const oldInvoke = nav.contentWindow.__velquin_bridge.invoke;
  let inflight = 'pending';
  oldInvoke('app_version', {blob: 'x'.repeat(120 * 1024 * 1024)}).then(
      v => { inflight = {ok: true, value: v}; }, e => { inflight = {ok: false, error: String(e)}; });
  nav.src = 'http://localhost:FRAME_PORT/after.html';
  await loaded(nav);
  const n = {};
  try { n.stale = {ok: true, value: await oldInvoke('app_version')}; }
  catch (e) { n.stale = {ok: false, error: String(e)}; }
  for (let i = 0; i < 200 && inflight === 'pending'; i++) await sleep(50);
  n.inflight = inflight;
  await report('navigated', n);

  LIES
  const got = [];
  const r = {};
  r.version = await call('app_version');
  r.listen = await call('plugin:event|listen', {event: 'x', handler: 1});
  r.id = await B.listen('hostile', m => got.push(m.payload));
  r.emit = await call('plugin:event|emit', {event: 'hostile', payload: {n: 1}});
  for (let i = 0; i < 200 && !got.length; i++) await pause(50);
  r.got = got;
  r.stolen = window.stolen === undefined ? null : window.stolen;
  await report('lying-main', r);
})();
</script></body></html>"""

# Calls and reports what it got; `NAME` is the report's name.
FRAME_CALLS = """PRELUDE
(async () => {
  const r = {origin: String(self.origin)};
  r.version = await call('app_version');
  r.listen = await call('plugin:event|listen', {event: 'x', handler: 1});
  await report(NAME, r);
})();"""


class Fixture(BaseHTTPRequestHandler):
    pages = {}
    blobs = {}  # other files, served as they are
    reports = {}
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?")[0]
        body = self.pages.get(path)
        blob = self.blobs.get(path)
        if body is None and blob is None:
            self.send_error(404)
            return
        data = body.encode() if blob is None else blob
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8" if blob is None
                         else "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        data = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        if self.path.startswith("/report/"):
            with self.lock:
                self.reports[self.path[len("/report/"):]] = json.loads(data)
        self.send_response(204)
        self.end_headers()


def serve(test, tls=None):
    server = ThreadingHTTPServer(("127.0.0.1", 0), Fixture)
    if tls:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*tls)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()

    def stop():
        server.shutdown()
        server.server_close()
        thread.join()
    test.addCleanup(stop)
    return server.server_address[1]


def page_server(test):
    """A fresh fixture server for the test, and the prelude whose reports reach it."""
    Fixture.reports = {}
    port = serve(test)
    return port, PRELUDE.replace("REPORT", f"http://127.0.0.1:{port}")


def wait_report(name, timeout=60):
    return wait_for(lambda: Fixture.reports.get(name), timeout, what=f"report {name!r}")


class BridgeTest(unittest.TestCase):
    def setUp(self):
        self.port, prelude = page_server(self)
        self.frame_port = serve(self)
        Fixture.pages = {
            "/deep/er/main.html": MAIN_PAGE.replace("PRELUDE", prelude).replace(
                "FRAME_URL", f"http://localhost:{self.frame_port}/frame.html"),
            "/frame.html": FRAME_PAGE.replace("PRELUDE", prelude),
            # reports to its own server, which may speak TLS
            "/simple.html": SIMPLE_PAGE.replace("PRELUDE", PRELUDE.replace("REPORT", "")),
            "/back.html": BACK_PAGE.replace("PRELUDE", prelude).replace(
                "AWAY_URL", f"http://localhost:{self.frame_port}/away.html"),
            "/away.html": AWAY_PAGE,
        }
        self.prelude = prelude
        frame_calls = FRAME_CALLS.replace("PRELUDE", prelude)
        page = "<!doctype html><html><body><script>{}</script></body></html>".format
        lies = LIES.replace("MAIN_PORT", str(self.port))
        Fixture.pages.update({
            "/hostile.html": HOSTILE_MAIN.replace("PRELUDE", prelude)
            .replace("LIES", lies).replace("FRAME_PORT", str(self.frame_port))
            .replace("DATA_URL", "data:text/html," + urllib.parse.quote(
                page(frame_calls.replace("NAME", "'data'")))),
            "/sandboxed.html": page(frame_calls.replace("NAME", "'sandboxed'")),
            "/lying.html": page(frame_calls.replace("NAME", "'lying-frame'")
                                .replace("(async () => {", "(async () => {" + lies)),
            "/nav.html": page("/* called from its parent */"),
            "/after.html": page(frame_calls.replace("NAME", "'after'")),
        })

    def start(self, **env):
        s = Session(self)
        return s, s.start(extra_env={k: v for k, v in env.items() if v is not None})

    def assert_refused(self, answer, command):
        self.assertEqual(answer, {"ok": False, "error": ACL.format(command)})

    def test_backend_page_calls_through_the_grant_table(self):
        self.start(VELQUIN_TEST_URL=f"http://127.0.0.1:{self.port}/deep/er/main.html?q=1#frag")
        r = wait_report("main")
        self.assertEqual(r["global"], ["__velquin_bridge"])
        self.assertEqual(r["version"], {"ok": True, "value": "0.1.20"})
        self.assertEqual(r["versionArgs"], {"ok": True, "value": "0.1.20"})
        self.assert_refused(r["appHide"], "plugin:app|app_hide")
        self.assertEqual(r["appVersion"], {"ok": True, "value": "0.1.20"})
        self.assertEqual(r["appName"], {"ok": True, "value": "Velquin"})
        self.assertEqual(r["appIdentifier"], {"ok": True, "value": "cn.marvo.desktop"})
        self.assertEqual(r["shellVersion"], {"ok": True, "value": "0.1.20"})
        self.assertEqual(r["windowTitle"], {"ok": True, "value": "Velquin"})
        self.assertEqual(r["bytes"]["error"],
                         "invalid args `url` for command `open_url`: command open_url expected a "
                         "value for key url but the IPC call used a bytes payload")
        for case in ("notObject", "noArgs", "nullArgs"):
            self.assertEqual(r[case]["error"], "invalid args `url` for command `open_url`: "
                             "command open_url missing required key url", case)
        self.assertEqual(r["huge"], {"ok": True, "value": "0.1.20"})
        self.assertFalse(r["deep"]["ok"])
        self.assertTrue(r["deep"]["error"].startswith("invalid bridge message"))
        self.assertFalse(r["cyclic"]["ok"])
        self.assertIn("cyclic", r["cyclic"]["error"])
        # No second way in: the bridge is not reachable as a URL scheme.
        self.assertEqual(r["scheme"]["status"], 0)

        # The cross-origin iframe is judged by its own origin, http://localhost:<port>.
        f = wait_report("frame")
        self.assert_refused(f["version"], "app_version")
        self.assert_refused(f["listen"], "plugin:event|listen")
        self.assert_refused(f["builtIn"], "plugin:app|version")

    def test_events_reach_listeners_until_unlisten(self):
        self.start(VELQUIN_TEST_URL=f"http://127.0.0.1:{self.port}/deep/er/main.html")
        e = wait_report("events")
        self.assertIsInstance(e["id"], int)
        for key in ("emit", "emitTo", "emitElsewhere", "other", "unlisten", "unknownId"):
            self.assertEqual(e[key], {"ok": True, "value": None}, key)
        self.assertEqual(e["before"], [
            {"event": "bridge-test", "id": e["id"], "payload": {"n": 1}},
            {"event": "bridge-test", "id": e["id"], "payload": {"n": 2}},
        ])
        self.assertEqual(e["after"], e["before"])
        self.assertFalse(e["badName"]["ok"])
        self.assertEqual(e["noHandler"]["error"], "invalid args `handler` for command "
                         "`plugin:event|listen`: command plugin:event|listen missing required "
                         "key handler")

    def test_hostile_frames_stay_refused_and_lies_change_nothing(self):
        self.start(VELQUIN_TEST_URL=f"http://127.0.0.1:{self.port}/hostile.html")
        # Opaque origins: a sandboxed frame of the allowed page's own origin, a data: frame.
        for name in ("sandboxed", "data"):
            r = wait_report(name)
            self.assertEqual(r["origin"], "null", name)
            self.assert_refused(r["version"], "app_version")
            self.assert_refused(r["listen"], "plugin:event|listen")
        # A cross-origin frame that replaces every accessor to claim the allowed origin.
        r = wait_report("lying-frame")
        self.assert_refused(r["version"], "app_version")
        self.assert_refused(r["listen"], "plugin:event|listen")
        # The allowed page that does the same is still itself, and its calls still work.
        r = wait_report("lying-main")
        self.assertEqual(r["version"], {"ok": True, "value": "0.1.20"})
        self.assertTrue(r["listen"]["ok"])
        self.assertIsInstance(r["id"], int)
        self.assertEqual(r["emit"], {"ok": True, "value": None})
        self.assertEqual(r["got"], [{"n": 1}])
        self.assertIsNone(r["stolen"])
        # The frame that navigated: its call in flight is answered with an error, its old
        # invoke no longer speaks for anyone, and the next document is judged by its own origin.
        n = wait_report("navigated")
        gone = {"ok": False, "error": "the calling page has navigated away"}
        self.assertEqual(n["stale"], gone)
        self.assertEqual(n["inflight"], gone)
        after = wait_report("after")
        self.assert_refused(after["version"], "app_version")

    def test_a_page_shown_again_by_going_back_gets_events_again(self):
        self.start(VELQUIN_TEST_URL=f"http://127.0.0.1:{self.port}/back.html")
        self.assertEqual(wait_report("back"), {"got": [{"n": 9}], "persisted": False})

    def test_page_host_addresses_with_odd_escapes_serve_the_loading_page(self):
        script = self.prelude + "report(NAME, {title: document.title, href: location.href});"
        for i, path in enumerate(["index.html", "%ff", "%00", "?%ff", "%zz", "a/%e4%b8"]):
            with self.subTest(path):
                name = f"host-{i}"
                self.start(VELQUIN_TEST_URL=f"velquin://localhost/{path}",
                           VELQUIN_TEST_EVAL_MAIN=script.replace("NAME", repr(name)))
                shown = wait_report(name)
                self.assertEqual(shown["href"], f"velquin://localhost/{path}")
                self.assertEqual(shown["title"], wait_report("host-0")["title"])

    def test_localhost_and_https_pages_are_refused_every_call(self):
        self.start(VELQUIN_TEST_URL=f"http://localhost:{self.port}/simple.html")
        for command, answer in wait_report("page-http").items():
            self.assert_refused(answer, command)

        folder = Path(tempfile.mkdtemp(prefix="velquin-tls-"))
        self.addCleanup(lambda: [p.unlink() for p in folder.iterdir()] and folder.rmdir())
        cert, key = folder / "cert.pem", folder / "key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-keyout", str(key), "-out", str(cert)],
                       check=True, capture_output=True)
        tls_port = serve(self, tls=(str(cert), str(key)))
        self.start(VELQUIN_TEST_URL=f"https://127.0.0.1:{tls_port}/simple.html",
                   VELQUIN_TEST_IGNORE_TLS="1")
        for command, answer in wait_report("page-https").items():
            self.assert_refused(answer, command)

    def test_a_local_server_on_another_port_gets_no_grant(self):
        # Any local server can serve a page at 127.0.0.1; only the backend's port is ours.
        self.start(VELQUIN_TEST_URL=f"http://127.0.0.1:{self.frame_port}/simple.html",
                   VELQUIN_TEST_BACKEND_PORT=str(self.port))
        answers = wait_report("page-http")
        self.assertIn("download_update", answers)
        for command, answer in answers.items():
            self.assert_refused(answer, command)

    def test_own_pages_loading_allowed_error_window_refused(self):
        script = self.prelude + "(async () => { await report(NAME, {version: await call(" \
            "'app_version'), listen: await call('plugin:event|listen', {event: 'x', handler: 1})" \
            "}); })();"
        self.start(VELQUIN_TEST_EVAL_MAIN=script.replace("NAME", "'loading'"),
                   VELQUIN_TEST_ERROR_WINDOW="1",
                   VELQUIN_TEST_EVAL_ERROR=script.replace("NAME", "'error'"))
        loading = wait_report("loading")
        self.assertEqual(loading["version"], {"ok": True, "value": "0.1.20"})
        self.assertTrue(loading["listen"]["ok"])
        error = wait_report("error")
        self.assert_refused(error["version"], "app_version")
        self.assert_refused(error["listen"], "plugin:event|listen")


if __name__ == "__main__":
    unittest.main()
