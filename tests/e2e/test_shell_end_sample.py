"""Every end of the shell stops the sample backend on the real JVM, while it starts and while
its page shows."""

import unittest

from shell_end import ENDS, end_shell, sample_session


class EndsStopTheSampleBackend(unittest.TestCase):
    def test_signals_and_the_lost_display(self):
        for starting in (True, False):
            for end in ENDS:
                with self.subTest(end=end, starting=starting):
                    end_shell(self, sample_session(self, starting), end, starting)


if __name__ == "__main__":
    unittest.main()
