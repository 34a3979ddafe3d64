"""The sample backend's typed.html in the real program: a person types "command {json}" into
the page and presses Enter; the page reports each outcome to a file."""

import json
import time
from pathlib import Path

from harness import Session, wait_for


class TypedPage:
    def __init__(self, test, env=None, app_env=None):
        self.session = Session(test, window_manager=True,
                               env={"VELQUIN_SAMPLE_PAGE": "typed.html", **(env or {})})
        self.report = self.session.sandbox / "report.txt"
        self.session.env["VELQUIN_SAMPLE_REPORT"] = str(self.report)
        self.app_env = app_env or {}

    def start(self):
        self.app = self.session.start(self.app_env)
        self.window = self.app.wait_window("Velquin")
        return wait_for(self.loads, 60, what="the page's load")[0]

    def reports(self):
        try:
            return [json.loads(line) for line in self.report.read_text().splitlines()]
        except FileNotFoundError:
            return []

    def loads(self):
        return [r for r in self.reports() if r.get("event") == "loaded"]

    def outcomes(self, command):
        return [r for r in self.reports() if r.get("command") == command]

    def key(self, *keys):
        self.session.run("xdotool", "key", "--clearmodifiers", *keys, check=True)

    def type(self, text):
        self.session.run("xdotool", "type", "--delay", "10", text, check=True)

    def focus(self, window):
        self.session.run("xdotool", "windowactivate", "--sync", str(window), check=True)

    def call(self, command, args):
        """Types the call into the page; returns at once (the answer is reported)."""
        self.focus(self.window)
        self.key("ctrl+a")
        # \u escapes: the virtual keyboard cannot type every character.
        self.type(f"{command} {json.dumps(args)}")
        self.key("Return")

    def answer(self, command, count=1, timeout=30):
        """The `count`-th reported outcome of `command`."""
        return wait_for(lambda: self.outcomes(command)[count - 1:], timeout,
                        what=f"the answer of {command}")[0]

    def dialog(self, title=None, timeout=30):
        """The window in front of the main one, as the window manager activated it (titled
        `title` when given)."""
        def look():
            active = self.session.active_window()
            if active is None or active == self.window:
                return None
            if title is not None:
                name = self.session.run("xdotool", "getwindowname", str(active)).stdout
                if name.rstrip("\n") != title:
                    return None
            return active
        window = wait_for(look, timeout, step=0.1, what=f"a dialog {title or ''}")
        time.sleep(0.5)  # a person looks before typing; the dialog finishes setting up
        return window
