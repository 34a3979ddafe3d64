"""The whole program with the sample backend: its page in the main window calls through the
bridge, and the grant table and the argument reader decide each call."""

import json
import unittest
from pathlib import Path

from harness import Session, wait_for

ACL = "Command {} not allowed by ACL"


def reports(path):
    try:
        return [json.loads(line) for line in Path(path).read_text().splitlines()]
    except FileNotFoundError:
        return []


class BackendPage(unittest.TestCase):
    def test_grants_arguments_and_events_on_the_backends_page(self):
        s = Session(self)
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
