"""The sample backend's driven.html in the real program: the test hands the page one script
at a time through a small HTTP driver in this process and gets each outcome back.

    page = DrivenPage(self)                  # Xvfb + openbox, the page's driver
    page.start()                             # the program, up to a page that answers
    page.call("plugin:window|title")         # -> {"ok": True, "value": "Velquin"}
    page.run("await listen('x'); return 1")  # a script body; invoke, listen, events in scope
"""

import json
import queue
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from harness import Session, wait_for


class _Driver(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), _Handler)
        self.jobs = queue.Queue()
        self.results = {}
        self.lock = threading.Lock()


class _Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def _answer(self, status, body=b""):
        """False when the page has gone (a new document, the program's end)."""
        try:
            self.send_response(status)
            self.send_header("Access-Control-Allow-Origin", "*")
            self.send_header("Cache-Control", "no-store")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            return True
        except (BrokenPipeError, ConnectionResetError):
            return False

    def do_GET(self):
        if self.path != "/next":
            return self._answer(404)
        try:
            job = self.server.jobs.get(timeout=5)
        except queue.Empty:
            return self._answer(204)
        if not self._answer(200, json.dumps(job).encode()):
            self.server.jobs.put(job)  # for the next page to ask

    def do_POST(self):
        data = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        if self.path == "/result":
            outcome = json.loads(data)
            with self.server.lock:
                self.server.results[outcome["id"]] = outcome
        self._answer(204)


class DrivenPage:
    def __init__(self, test, window_manager=True, env=None):
        self.driver = _Driver()
        thread = threading.Thread(target=self.driver.serve_forever, daemon=True)
        thread.start()

        def stop():
            self.driver.shutdown()
            self.driver.server_close()
            thread.join()
        test.addCleanup(stop)
        address = f"http://127.0.0.1:{self.driver.server_address[1]}"
        self.session = Session(test, window_manager=window_manager, env={
            "VELQUIN_SAMPLE_PAGE": "driven.html", "VELQUIN_SAMPLE_DRIVER": address, **(env or {})})
        self.next_id = 1

    def start(self, extra_env=None):
        self.app = self.session.start(extra_env)
        self.window = self.app.wait_window("Velquin")
        self.run("return 1", timeout=90)
        return self.window

    def run(self, script, timeout=30):
        """The outcome of the script body: {"id", "ok", "value" | "error"}."""
        job = {"id": self.next_id, "script": script}
        self.next_id += 1
        self.driver.jobs.put(job)

        def outcome():
            with self.driver.lock:
                return self.driver.results.pop(job["id"], None)
        answer = wait_for(outcome, timeout, what=f"the page's answer to {script!r}")
        del answer["id"]
        return answer

    def call(self, command, args=None, timeout=30):
        return self.run(f"return await invoke({json.dumps(command)}, {json.dumps(args or {})})",
                        timeout)

    def value(self, command, args=None):
        """The answer of a call that must succeed."""
        answer = self.call(command, args)
        if not answer["ok"]:
            raise AssertionError(f"{command} failed: {answer['error']}")
        return answer["value"]

    def until(self, command, wanted, args=None, timeout=30):
        """Asks again until the answer is `wanted`; returns it."""
        return wait_for(lambda: self.value(command, args) == wanted or None, timeout,
                        step=0.2, what=f"{command} to answer {wanted!r}")
