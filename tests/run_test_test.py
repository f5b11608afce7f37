"""The test runner: a helper left behind does not hold it, a test that will not end after its result
or past its limit is ended and fails, programs a test leaves running are ended and fail it, Wine's
shared processes and other tests' programs are left alone, and the test's own exit code and output
come through."""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "run_test.py")
sys.path.insert(0, HERE)
import run_test  # noqa: E402

GTEST_PASSED = "[==========] 2 tests from 1 test suite ran. (3 ms total)\n[  PASSED  ] 2 tests.\n"


def run(script, grace="2", limit="0", timeout=30, command=None):
    """Runs sh -c script (or command) through the runner: its result and how long it took."""
    env = dict(os.environ, TARVO_TEST_GRACE=grace, TARVO_TEST_LIMIT=limit)
    started = time.monotonic()
    result = subprocess.run([sys.executable, RUNNER, *(command or ["sh", "-c", script])], env=env,
                            timeout=timeout, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return result, time.monotonic() - started


def printf(text):
    """A shell command printing text exactly (its newlines included)."""
    return "printf '%s' '" + text.replace("'", "'\\''") + "'"


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0] != "Z"


def read_pid(path):
    with open(path) as pid_file:
        return int(pid_file.read())


def end(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def wait_until_gone(pid, timeout=5):
    deadline = time.monotonic() + timeout
    while alive(pid) and time.monotonic() < deadline:
        time.sleep(0.05)
    return not alive(pid)


class RunnerTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="run-test-")
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_wines_shared_processes_are_left_alone_and_do_not_hold_the_test(self):
        # As Wine's desktop process does: started by the test, it outlives it with its handles.
        # By its command line's program, as Wine and Linux show it.
        shared = (r"C:\windows\system32\explorer.exe /desktop", "/usr/lib/wine/wineserver64 -p0",
                  r"C:\windows\system32\services.exe")
        for words in shared:
            with self.subTest(words=words):
                program = f"exec -a '{words.split()[0]}' sleep 60"
                for ending, limit in (("exit 0", "0"), ("sleep 120", "2")):
                    pid_file = self.path("pid")
                    result, took = run(f"bash -c \"{program}\" & echo $! > {pid_file}; "
                                       f"{printf(GTEST_PASSED)}; {ending}", limit=limit)
                    helper = read_pid(pid_file)
                    self.addCleanup(end, helper)
                    self.assertLess(took, 10)
                    self.assertTrue(alive(helper), f"{words} was ended: {result.stdout}")
                    self.assertNotIn(f"  {helper} ".encode(), result.stdout, "reported as the test's")
                    self.assertEqual(result.returncode, 0 if ending == "exit 0" else 1, result.stdout)

    def test_shared_processes_are_known_by_their_program_not_by_a_word_of_their_command_line(self):
        cases = (
            ([r"C:\windows\system32\explorer.exe", "/desktop"], True),
            (["/usr/lib/wine/wineserver64", "-p0", "-p"], True),
            (["wineserver", "-k"], True),
            (["/usr/lib/wine/wine64", r"C:\windows\system32\rpcss.exe"], True),
            (["/usr/lib/wine/wine64-preloader", "/usr/lib/wine/wine64", r"C:\windows\system32\svchost.exe"], True),
            (["/usr/lib/wine/wine64", "/home/me/wineserver/build/tests/Test.exe"], False),
            ([r"Z:\home\me\explorer.exe\build\tests\Test.exe", "--gtest_filter=*"], False),
            (["/usr/bin/python3", "/home/me/explorer.exe/tests/operator_test.py"], False),
            (["/bin/sh", "-c", "wineserver -k"], False),
        )
        for words, shared in cases:
            with self.subTest(words=words):
                self.assertEqual(shared, run_test.is_shared_wine_process(words))

    def test_a_test_in_a_checkout_whose_path_names_a_shared_process_is_still_ended(self):
        for folder in ("wineserver", "explorer.exe"):
            with self.subTest(folder=folder):
                checkout = self.path(folder)
                os.makedirs(checkout, exist_ok=True)
                script = os.path.join(checkout, "slow_test.py")
                with open(script, "w") as out:
                    out.write("import os, sys, time\n"
                              "with open(sys.argv[1], 'w') as f:\n    f.write(str(os.getpid()))\n"
                              "print('started', flush=True)\ntime.sleep(60)\n")
                try:
                    result, took = run(None, limit="2", timeout=20,
                                       command=[sys.executable, script, self.path("pid")])
                except subprocess.TimeoutExpired:
                    result = None
                self.addCleanup(end, read_pid(self.path("pid")))
                self.assertIsNotNone(result, "the runner did not end the test")
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"after 2 s, its time limit", result.stdout)
                self.assertIn(script.encode(), result.stdout)

    def test_programs_that_outlive_the_test_are_ended_and_fail_it(self):
        # Another test's program (a session and a marker of its own) is no program of this one.
        other_test = subprocess.Popen(["sleep", "60"], start_new_session=True,
                                      env=dict(os.environ, **{run_test.MARKER: "another-test"}))
        self.addCleanup(other_test.wait)
        self.addCleanup(other_test.kill)
        # Wine starts some programs in a session of their own.
        for start in ("sleep 61", "setsid sleep 61"):
            with self.subTest(start=start):
                pid_file = self.path("pid")
                result, took = run(f"{start} & echo $! > {pid_file}; {printf(GTEST_PASSED)}; exit 0")
                left = read_pid(pid_file)
                self.addCleanup(end, left)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"while programs it started ran on", result.stdout)
                self.assertIn(f"{left} sleep 61".encode(), result.stdout)
                self.assertTrue(wait_until_gone(left), "the test's program was left running")
                self.assertLess(took, 10)
        self.assertIsNone(other_test.poll(), "another test's program was ended")

    def test_exit_codes_and_output_come_through(self):
        for script, code in (("echo out; echo err >&2; exit 0", 0), ("exit 1", 1), ("exit 77", 77)):
            with self.subTest(script=script):
                result, _ = run(script)
                self.assertEqual(result.returncode, code)
        result, _ = run("echo out; echo err >&2")
        self.assertEqual(result.stdout, b"out\nerr\n")

    def test_a_test_that_does_not_end_after_its_result_is_ended_and_fails(self):
        endings = (GTEST_PASSED,
                   "[==========] 2 tests from 1 test suite ran. (3 ms total)\r\n[  PASSED  ] 2 tests.\r\n",
                   "[==========] 3 tests from 2 test suites ran. (9 ms total)\n[  PASSED  ] 1 test.\n"
                   "[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] A.B\n"
                   "[  FAILED  ] 1 test, listed below:\n[  FAILED  ] A.C\n\n 1 FAILED TEST\n"
                   "  YOU HAVE 1 DISABLED TEST\n\n",
                   "Ran 4 tests in 1.250s\n\nOK\n", "Ran 4 tests in 1.250s\n\nFAILED (failures=1)\n")
        for ending in endings:
            with self.subTest(ending=ending):
                result, took = run(f"{printf(ending)}; exec sleep 120")
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"still running 2 s after its result", result.stdout)
                self.assertIn(b"sleep 120", result.stdout)
                self.assertLess(took, 15)

    def test_a_failed_test_before_a_slow_one_is_no_result(self):
        before = "[ RUN      ] A.Fails\n[  FAILED  ] A.Fails (1 ms)\n[ RUN      ] A.Slow\n"
        after = ("[       OK ] A.Slow (4000 ms)\n[==========] 2 tests from 1 test suite ran. (4001 ms total)\n"
                 "[  PASSED  ] 1 test.\n[  FAILED  ] 1 test, listed below:\n[  FAILED  ] A.Fails\n\n 1 FAILED TEST\n")
        result, _ = run(f"{printf(before)}; sleep 4; {printf(after)}; exit 1")
        self.assertEqual(result.returncode, 1)
        self.assertNotIn(b"run_test:", result.stdout)
        self.assertTrue(result.stdout.endswith(b"1 FAILED TEST\n"), result.stdout)

    def test_output_after_a_result_starts_the_wait_again(self):
        # A driver script runs one test program after another, each with its own summary.
        result, _ = run(f"{printf(GTEST_PASSED)}; sleep 1; echo next; sleep 2; exit 0")
        self.assertEqual(result.returncode, 0)
        self.assertNotIn(b"run_test:", result.stdout)

    def test_a_test_past_its_limit_is_ended_with_its_processes(self):
        pid_file = self.path("pid")
        result, took = run(f"sleep 120 & echo $! > {pid_file}; echo started; sleep 120", limit="2")
        child = read_pid(pid_file)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"after 2 s, its time limit", result.stdout)
        self.assertLess(took, 15)
        self.assertTrue(wait_until_gone(child), "the test's own child outlived it")


if __name__ == "__main__":
    unittest.main()
