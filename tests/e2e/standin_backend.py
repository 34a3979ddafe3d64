#!/usr/bin/env python3
"""A stand-in for the backend that, unlike the sample backend, never watches its parent and
ignores the signals a desktop sends on logging out. Laid out as jre/bin/java by the tests.

VELQUIN_STANDIN=silent: prints nothing and waits for ever (a backend still starting).
VELQUIN_STANDIN=serve (default): prints the readiness line and serves a plain page.
VELQUIN_STANDIN=crash: as serve, but once the page has been fetched it reports an error on
standard error and ends with exit code 3.
VELQUIN_STANDIN_REPORT: a file that gets one line per page request.
"""

import os
import signal
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, HTTPServer

for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(number, signal.SIG_IGN)

MODE = os.environ.get("VELQUIN_STANDIN", "serve")
REPORT = os.environ.get("VELQUIN_STANDIN_REPORT")


def crash():
    sys.stderr.write("java.lang.OutOfMemoryError: Java heap space\n")
    sys.stderr.flush()
    time.sleep(0.5)  # the shell's watcher sees the error before the end
    os._exit(3)


class Page(BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"<!doctype html><title>stand-in</title><body style='background:#1f6f5c'>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        if REPORT and self.path == "/":
            with open(REPORT, "a") as report:
                report.write("page\n")
        if MODE == "crash" and self.path == "/":
            threading.Thread(target=crash).start()

    def log_message(self, *args):
        pass


if MODE == "silent":
    while True:
        time.sleep(3600)
server = HTTPServer(("127.0.0.1", 0), Page)
print(f"Tomcat started on port {server.server_address[1]} (http)", flush=True)
server.serve_forever()
