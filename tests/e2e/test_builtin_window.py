"""The window, webview and app built-ins from the backend's page in the real program, checked
against what the X server and the window manager report."""

import json
import re
import unittest

from driven_page import DrivenPage
from granted import GRANTED
from harness import wait_for
from shell_common import wm_state

SCREEN = {"width": 1920, "height": 1080}

# The granted names of these groups, less the toggles: they have tests of their own.
QUERIED = {group: [c for c in GRANTED[group].split() if not c.startswith("internal_toggle_")]
           for group in ("window", "webview", "app", "path")}
ORIGIN = {"x": 0, "y": 0}


def frame_extents(session, window):
    """(left, right, top, bottom) of the window manager's frame."""
    out = session.xprop(window, "_NET_FRAME_EXTENTS")
    return tuple(int(v) for v in re.findall(r"\d+", out.split("=", 1)[1]))


class WindowQueries(unittest.TestCase):
    def test_geometry_state_and_focus_match_the_window_manager(self):
        page = DrivenPage(self)
        win = page.start()
        s = page.session

        def placed():
            x, y, width, height = s.geometry(win)
            inner = page.value("plugin:window|inner_size")
            position = page.value("plugin:window|inner_position")
            same = inner == {"width": width, "height": height} and position == {"x": x, "y": y}
            return (x, y, width, height) if same else None
        x, y, width, height = wait_for(placed, 30, step=0.3, what="the page to see the window")
        self.assertEqual((width, height), (1500, 940))
        left, right, top, bottom = frame_extents(s, win)
        self.assertGreater(top, 0)
        self.assertEqual(page.value("plugin:window|outer_size"),
                         {"width": width + left + right, "height": height + top + bottom})
        self.assertEqual(page.value("plugin:window|outer_position"), {"x": x - left, "y": y - top})

        for command, wanted in (("title", "Velquin"), ("scale_factor", 1), ("theme", "light"),
                                ("is_decorated", True), ("is_resizable", True),
                                ("is_maximizable", True), ("is_minimizable", True),
                                ("is_closable", True), ("is_visible", True),
                                ("is_enabled", True), ("is_fullscreen", False),
                                ("is_always_on_top", False), ("is_maximized", False),
                                ("get_all_windows", ["main"])):
            self.assertEqual(page.value("plugin:window|" + command), wanted, command)
        # The same window by its label.
        self.assertEqual(page.value("plugin:window|title", {"label": "main"}), "Velquin")

        self.assertEqual(page.value("plugin:webview|get_all_webviews"),
                         [{"label": "main", "windowLabel": "main"}])
        self.assertEqual(page.value("plugin:webview|webview_position"), ORIGIN)
        self.assertEqual(page.value("plugin:webview|webview_size"),
                         {"width": width, "height": height})

        # Focus and minimising, as the window manager sees them.
        wait_for(lambda: s.active_window() == win, 30, what="the window's activation")
        page.until("plugin:window|is_focused", True)
        s.minimize(win)
        page.until("plugin:window|is_minimized", True)
        self.assertIn("_NET_WM_STATE_HIDDEN", wm_state(s, win))
        page.until("plugin:window|is_focused", False)
        s.run("xdotool", "windowactivate", "--sync", str(win), check=True)
        page.until("plugin:window|is_minimized", False)
        page.until("plugin:window|is_focused", True)

        # Kept above others by the window manager: answered as soon as X holds the state.
        for change, above in (("add", True), ("remove", False)):
            s.run("wmctrl", "-i", "-r", hex(win), "-b", change + ",above", check=True)
            wait_for(lambda: ("_NET_WM_STATE_ABOVE" in wm_state(s, win)) == above, 30,
                     what="the window manager's above state")
            self.assertIs(page.value("plugin:window|is_always_on_top"), above, change)

        # The frame's maximise switch from the page, and maximising by the window manager.
        self.assertEqual(page.value("plugin:window|internal_toggle_maximize"), None)
        page.until("plugin:window|is_maximized", True)
        wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in wm_state(s, win), 30,
                 what="the window manager's maximised state")
        mx, my, mwidth, mheight = wait_for(
            lambda: (lambda g: g if g[2] > 1500 else None)(s.geometry(win)), 30, what="the size")
        wait_for(lambda: page.value("plugin:window|inner_size") ==
                 {"width": mwidth, "height": mheight}, 30, step=0.3, what="the maximised size")
        page.value("plugin:window|internal_toggle_maximize")
        page.until("plugin:window|is_maximized", False)
        wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" not in wm_state(s, win), 30,
                 what="the window manager's restored state")
        s.maximize(win)
        page.until("plugin:window|is_maximized", True)

    def test_monitors_and_pointer(self):
        page = DrivenPage(self)
        page.start()
        screen = {"name": page.value("plugin:window|primary_monitor")["name"],
                  "size": SCREEN, "position": ORIGIN, "scaleFactor": 1,
                  "workArea": {"position": ORIGIN, "size": SCREEN}}
        self.assertEqual(page.value("plugin:window|available_monitors"), [screen])
        self.assertEqual(page.value("plugin:window|current_monitor"), screen)
        self.assertEqual(page.value("plugin:window|monitor_from_point", {"x": 1919, "y": 5}),
                         screen)
        self.assertIsNone(page.value("plugin:window|monitor_from_point", {"x": 1920, "y": 5}))
        page.session.run("xdotool", "mousemove", "321", "123", check=True)
        wait_for(lambda: page.value("plugin:window|cursor_position") == {"x": 321, "y": 123}, 30,
                 step=0.2, what="the pointer's position")

    def test_scale_two_answers_the_x_servers_own_pixels(self):
        page = DrivenPage(self, env={"GDK_SCALE": "2"})
        win = page.start()
        s = page.session
        self.assertEqual(page.value("plugin:window|scale_factor"), 2)
        monitor = page.value("plugin:window|current_monitor")
        self.assertEqual((monitor["size"], monitor["scaleFactor"]), (SCREEN, 2))

        def geometry_answers():
            return {name: page.value("plugin:window|" + name) for name in
                    ("inner_position", "inner_size", "outer_position", "outer_size")}

        def as_x_says():
            x, y, width, height = s.geometry(win)
            left, right, top, bottom = frame_extents(s, win)
            return {"inner_position": {"x": x, "y": y},
                    "inner_size": {"width": width, "height": height},
                    "outer_position": {"x": x - left, "y": y - top},
                    "outer_size": {"width": width + left + right,
                                   "height": height + top + bottom}}

        wait_for(lambda: geometry_answers() == as_x_says(), 30, step=0.3,
                 what="the answers to match X")
        # At least the minimum size, 1080 x 680, in physical pixels.
        size = page.value("plugin:window|inner_size")
        self.assertGreaterEqual((size["width"], size["height"]), (2160, 1360))

        # Maximised, the window manager gives it sizes that are not a multiple of the scale.
        before = as_x_says()
        s.maximize(win)
        wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in wm_state(s, win), 30,
                 what="the window manager's maximised state")
        wait_for(lambda: as_x_says() != before, 30, what="the maximised geometry")
        wait_for(lambda: geometry_answers() == as_x_says(), 30, step=0.3,
                 what="the maximised answers to match X")

        for x, y in ((333, 201), (1, 1079)):
            s.run("xdotool", "mousemove", str(x), str(y), check=True)
            wait_for(lambda: page.value("plugin:window|cursor_position") == {"x": x, "y": y}, 30,
                     step=0.2, what=f"the pointer at {x},{y}")

    def test_bad_input_and_desktop_less_queries_are_clear_errors(self):
        page = DrivenPage(self)
        page.start()
        names = [f"plugin:{group}|{command}" for group, commands in QUERIED.items()
                 for command in commands]
        answers = page.run("const out = {}; for (const c of " + json.dumps(names) + ") {"
                           " try { out[c] = {ok: true, value: await invoke(c, {})}; }"
                           " catch (e) { out[c] = {ok: false, error: String(e)}; } }"
                           " return out;")["value"]
        self.assertEqual(sorted(answers), sorted(names))
        for name, answer in answers.items():
            self.assertNotIn("not provided", answer.get("error", ""), name)
            self.assertNotIn("not allowed", answer.get("error", ""), name)
        for command, args, error in (
                ("plugin:window|is_maximized", {"label": "nope"},
                 "no window has the label `nope`"),
                ("plugin:webview|webview_size", {"label": "nope"},
                 "no window has the label `nope`"),
                ("plugin:window|title", {"label": 5},
                 "invalid args `label` for command `plugin:window|title`: invalid type: "
                 "integer `5`, expected a string or null"),
                ("plugin:window|monitor_from_point", {"x": "1", "y": 1},
                 "invalid args `x` for command `plugin:window|monitor_from_point`: invalid type: "
                 "string, expected a number"),
                ("plugin:window|activity_name", {},
                 "activity_name has no meaning on a desktop: only Android apps have activities"),
                ("plugin:window|scene_identifier", {},
                 "scene_identifier has no meaning on a desktop: only iOS apps have scenes"),
                ("plugin:app|register_listener", {"event": "back-button"},
                 "unknown app event `back-button`; the shell sends only `theme-changed`"),
                ("plugin:path|basename", {"path": "a\u0000b"},
                 "invalid args `path` for command `plugin:path|basename`: a path cannot hold a "
                 "NUL byte")):
            self.assertEqual(page.call(command, args), {"ok": False, "error": error}, command)


class Devtools(unittest.TestCase):
    def test_the_inspector_opens_and_closes(self):
        page = DrivenPage(self)
        page.start()
        # WebKit attaches the inspector below the page, which keeps the rest of the window.
        full = page.run("return innerHeight")["value"]
        size = page.value("plugin:webview|webview_size")
        self.assertEqual(page.value("plugin:webview|internal_toggle_devtools"), None)
        wait_for(lambda: page.run("return innerHeight")["value"] < full - 100, 60, step=0.3,
                 what="the inspector to open")
        # The web view's place in the window, the docked inspector's part included.
        self.assertEqual(page.value("plugin:webview|webview_size"), size)
        page.value("plugin:webview|internal_toggle_devtools", {"label": "main"})
        wait_for(lambda: page.run("return innerHeight")["value"] == full, 30, step=0.3,
                 what="the inspector to close")


class AppAndPaths(unittest.TestCase):
    def test_app_queries_theme_events_and_folders(self):
        page = DrivenPage(self)
        s = page.session
        settings = s.sandbox / "xsettingsd.conf"
        settings.write_text('Net/ThemeName "Adwaita"\n')
        xsettings = s._spawn(["xsettingsd", "-c", str(settings)])
        page.start()
        self.assertIsNone(page.value("plugin:app|bundle_type"))
        self.assertIs(page.value("plugin:app|supports_multiple_windows"), True)
        self.assertEqual(page.value("plugin:window|theme"), "light")

        self.assertEqual(page.run(
            "await listen('theme-changed');"
            "return await invoke('plugin:app|register_listener', {event: 'theme-changed'})"),
            {"ok": True, "value": None})
        settings.write_text('Net/ThemeName "Adwaita-dark"\n')
        xsettings.send_signal(1)  # SIGHUP: read the file again
        wait_for(lambda: page.run("return events")["value"], 30, step=0.3, what="the event")
        page.until("plugin:window|theme", "dark")
        events = page.run("return events")["value"]
        self.assertEqual([e["payload"] for e in events], ["dark"])

        self.assertEqual(page.value("plugin:app|remove_listener", {"event": "theme-changed"}),
                         None)
        settings.write_text('Net/ThemeName "Adwaita"\n')
        xsettings.send_signal(1)
        page.until("plugin:window|theme", "light")
        # The change is seen; an event for it would have reached the page before this answer.
        self.assertEqual(len(page.run("return events")["value"]), 1)

        home = s.env["HOME"]
        self.assertEqual(page.value("plugin:path|resolve_directory", {"directory": "home"}), home)
        self.assertEqual(page.value("plugin:path|resolve_directory",
                                    {"directory": "appLog", "path": "desktop.log"}),
                         f"{s.env['APPDATA']}/cn.marvo.desktop/desktop.log")
        self.assertEqual(page.call("plugin:path|resolve_directory", {"directory": "documents"}),
                         {"ok": False, "error": "this system names no documents folder "
                          "(user-dirs.dirs has no XDG_DOCUMENTS_DIR)"})
        self.assertEqual(page.value("plugin:path|join", {"paths": ["/a", "b", "../c"]}), "/a/c")


if __name__ == "__main__":
    unittest.main()
