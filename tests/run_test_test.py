"""The test runner: a helper left behind does not hold it, a test that will not end after its result
or past its limit is ended and fails, and the test's own exit code and output come through."""
import os
import subprocess
import sys
import time
import unittest

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_test.py")


def run(script, grace="2", limit="0", timeout=30):
    env = dict(os.environ, TARVO_TEST_GRACE=grace, TARVO_TEST_LIMIT=limit)
    started = time.monotonic()
    result = subprocess.run([sys.executable, RUNNER, "sh", "-c", script], env=env, timeout=timeout,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return result, time.monotonic() - started


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().split()[2] != "Z"


class RunnerTest(unittest.TestCase):
    def test_a_helper_that_keeps_the_output_open_does_not_hold_the_test(self):
        # As Wine's desktop process does: started by the test, it outlives it with its handles.
        result, took = run("sleep 60 & echo $! > pid; echo '[  PASSED  ] 3 tests.'; exit 0")
        with open("pid") as pid_file:
            helper = int(pid_file.read())
        os.remove("pid")
        try:
            self.assertEqual(result.returncode, 0)
            self.assertIn(b"[  PASSED  ] 3 tests.", result.stdout)
            self.assertLess(took, 10)
        finally:
            os.kill(helper, 9)

    def test_exit_codes_and_output_come_through(self):
        for script, code in (("echo out; echo err >&2; exit 0", 0), ("exit 1", 1), ("exit 77", 77)):
            with self.subTest(script=script):
                result, _ = run(script)
                self.assertEqual(result.returncode, code)
        result, _ = run("echo out; echo err >&2")
        self.assertEqual(result.stdout, b"out\nerr\n")

    def test_a_test_that_does_not_end_after_its_result_is_ended_and_fails(self):
        endings = (b"[  PASSED  ] 2 tests.\n", b"[  FAILED  ] 1 test, listed below:\n",
                   b"Ran 4 tests in 1.250s\n\nOK\n", b"Ran 4 tests in 1.250s\n\nFAILED (failures=1)\n")
        for ending in endings:
            with self.subTest(ending=ending):
                script = f"printf '{ending.decode().replace(chr(10), chr(92) + 'n')}'; exec sleep 120"
                result, took = run(script)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"still running 2 s after its result", result.stdout)
                self.assertIn(b"sleep 120", result.stdout)
                self.assertLess(took, 15)

    def test_output_after_a_result_starts_the_wait_again(self):
        # A driver script runs one test program after another, each with its own summary.
        result, _ = run("echo '[  PASSED  ] 1 test.'; sleep 1; echo next; sleep 2; exit 0")
        self.assertEqual(result.returncode, 0)
        self.assertNotIn(b"run_test:", result.stdout)

    def test_a_test_past_its_limit_is_ended_with_its_processes(self):
        result, took = run("sleep 120 & echo $! > pid; echo started; sleep 120", limit="2")
        with open("pid") as pid_file:
            child = int(pid_file.read())
        os.remove("pid")
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"after 2 s, its time limit", result.stdout)
        self.assertLess(took, 15)
        deadline = time.monotonic() + 5
        while alive(child) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertFalse(alive(child), "the test's own child outlived it")


if __name__ == "__main__":
    unittest.main()
