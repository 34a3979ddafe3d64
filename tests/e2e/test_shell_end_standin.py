"""Every end of the shell stops a backend that does not watch its parent: a stand-in that
ignores its parent and the signals of logging out."""

import os
import signal
import unittest

from harness import wait_for
from shell_common import backend_processes
from shell_end import ENDS, end_shell, standin_session


class EndsStopTheStandIn(unittest.TestCase):
    def test_signals_and_the_lost_display(self):
        for starting in (True, False):
            for end in ENDS:
                with self.subTest(end=end, starting=starting):
                    s = standin_session(self, "silent" if starting else "serve")
                    end_shell(self, s, end, starting)

    def test_killed_outright_the_backend_goes_with_it(self):
        for starting in (True, False):
            with self.subTest(starting=starting):
                s = standin_session(self, "silent" if starting else "serve")
                app = s.start()
                app.wait_window("Velquin")
                backend = wait_for(lambda: backend_processes(s.marker), 30,
                                   what="the backend process")
                if not starting:
                    wait_for(s.shown, 60, what="the backend's page")
                os.kill(app.pid, signal.SIGKILL)
                self.assertEqual(app.wait_exit(30), -signal.SIGKILL)
                wait_for(lambda: not backend_processes(s.marker), 10,
                         what=f"the backend {backend} to end")


if __name__ == "__main__":
    unittest.main()
