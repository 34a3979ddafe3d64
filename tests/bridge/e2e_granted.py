"""Every built-in command that the grant table gives the main window answers from a real page:
a value, null, or an error that says why — never that the shell does not provide it."""

import json
import unittest

from granted import GRANTED
from harness import Session
from e2e_bridge import Fixture, page_server, wait_report

NAMES = [f"plugin:{group}|{command}" for group, commands in GRANTED.items()
         for command in commands.split()]

PAGE = """<!doctype html><html><body>granted<script>PRELUDE
(async () => {
  const out = {};
  for (const name of NAMES) out[name] = await call(name, {});
  await report('answers', out);
})();
</script></body></html>"""


class GrantedTest(unittest.TestCase):
    def test_every_granted_built_in_answers(self):
        self.assertEqual(len(NAMES), 92)
        port, prelude = page_server(self)
        Fixture.pages = {"/granted.html": PAGE.replace(
            "PRELUDE", prelude + "const NAMES = " + json.dumps(NAMES) + ";")}
        Session(self).start(extra_env={"VELQUIN_TEST_URL": f"http://127.0.0.1:{port}/granted.html"})
        answers = wait_report("answers", 120)
        self.assertEqual(sorted(answers), sorted(NAMES))
        for name, answer in answers.items():
            error = answer.get("error", "")
            self.assertNotIn("not provided", error, name)
            self.assertNotIn("not allowed", error, name)
            self.assertTrue(answer["ok"] or error, name)


if __name__ == "__main__":
    unittest.main()
