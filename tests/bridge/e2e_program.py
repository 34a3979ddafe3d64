"""The whole program with the sample backend: its page in the main window calls through the
bridge, and the grant table and the argument reader decide each call."""

import json
import os
import shutil
import tempfile
import unittest
from pathlib import Path

from harness import Session, link_or_copy, wait_for

ACL = "Command {} not allowed by ACL"


def reports(path):
    try:
        return [json.loads(line) for line in Path(path).read_text().splitlines()]
    except FileNotFoundError:
        return []


BUILD = Path(os.environ.get("VELQUIN_EXE", ".")).parent
EXTENSION = "web-extensions/libvelquin-page-bridge.so"


class BackendPage(unittest.TestCase):
    def folder(self):
        path = Path(tempfile.mkdtemp(prefix="velquin-e2e-tree-"))
        self.addCleanup(shutil.rmtree, path, True)
        return path

    def test_grants_arguments_and_events_on_the_backends_page(self):
        self.check_backend_page(Session(self))

    def test_the_install_tree_finds_the_bridge_in_its_lib_folder(self):
        root = self.folder()
        exe = root / "bin" / Path(os.environ["VELQUIN_EXE"]).name
        link_or_copy(os.environ["VELQUIN_EXE"], exe)
        (exe.parent / "resources").symlink_to(BUILD / "resources")
        link_or_copy(BUILD / EXTENSION, root / "lib" / "velquin" / EXTENSION)
        self.check_backend_page(Session(self, exe=exe))

    def test_without_the_bridge_the_program_says_so_and_ends(self):
        root = self.folder()
        link_or_copy(os.environ["VELQUIN_EXE"], root / "velquin")
        app = Session(self, exe=root / "velquin").start()
        self.assertEqual(app.wait_exit(60), 1)
        self.assertIn("libvelquin-page-bridge.so was not found in " + str(root / "web-extensions"),
                      app.stderr())

    def test_a_bridge_that_another_user_can_change_is_not_loaded(self):
        root = self.folder()
        link_or_copy(os.environ["VELQUIN_EXE"], root / "velquin")
        shutil.copy2(BUILD / EXTENSION, root / "ext.so")
        (root / "web-extensions").mkdir()
        shutil.move(root / "ext.so", root / EXTENSION)
        os.chmod(root / "web-extensions", 0o777)
        app = Session(self, exe=root / "velquin").start()
        self.assertEqual(app.wait_exit(60), 1)
        self.assertIn(f"is not used: its folder {root / 'web-extensions'}: 可被其他用户写入",
                      app.stderr())

    def check_backend_page(self, s):
        report = s.sandbox / "report.txt"
        s.env.update(VELQUIN_SAMPLE_PAGE="bridge_cases.html", VELQUIN_SAMPLE_REPORT=str(report))
        s.start()
        r = wait_for(lambda: next((x for x in reports(report) if x.get("event") == "bridge-cases"),
                                  None), 90, what="the page's report")
        self.assertRegex(r["href"], r"^http://127\.0\.0\.1:\d+/$")
        self.assertEqual(r["cancel"], {"ok": True, "value": None})
        self.assertEqual(r["version"], {"ok": True, "value": "0.1.20"})
        for key, command in (("setTitle", "plugin:window|set_title"),
                             ("unknown", "no_such_command"), ("capital", "Open_url")):
            self.assertEqual(r[key], {"ok": False, "error": ACL.format(command)}, key)
        self.assertEqual(r["urlNull"]["error"], "invalid args `url` for command `open_url`: "
                         "invalid type: null, expected a string")
        # title: null is no value, so the reader goes on to the next key
        self.assertEqual(r["optionalNull"]["error"],
                         "invalid args `defaultDir` for command `pick_directory`: invalid type: "
                         "integer `5`, expected a string or null")
        self.assertEqual(r["saveNone"]["error"],
                         "invalid args `filename` for command `save_dialog_file`: command "
                         "save_dialog_file missing required key filename")
        self.assertEqual(r["downloadSize"]["error"],
                         "invalid args `size` for command `download_update`: invalid value: "
                         "integer `-1`, expected an unsigned integer")
        self.assertEqual(r["emit"], {"ok": True, "value": None})
        self.assertEqual(r["before"], [{"n": 1}])
        self.assertEqual(r["after"], [{"n": 1}])


if __name__ == "__main__":
    unittest.main()
