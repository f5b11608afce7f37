"""Runs one test command for CTest: run_test.py COMMAND [args...]

CTest ends a test when its output pipe closes, not when its process ends. Wine starts helper
processes on demand (the desktop process among them) that inherit the standard handles of the
program that needed them and outlive it; given CTest's pipe, they hold the test open until the
end of the suite or CTest's limit. So the test writes to a file of its own, streamed back here,
and the test is over when its process is.

The test's programs are the processes of its session and those carrying its marker in their
environment (Wine puts some programs it starts in sessions of their own), less Wine's shared
processes. Programs of the test still running when its process has ended (a console, a viewer, a
peer it started) would run into the next test that takes the same lock or ports: they are ended
and the test fails, naming them.

A test still running GRACE seconds after it printed its result (GoogleTest's or unittest's
closing summary, with nothing after it) is ended and fails, naming the processes that were still
there. A test still running at TARVO_TEST_LIMIT seconds (set a little under CTest's own limit,
which kills this runner alone and reports nothing) is ended the same way.
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import uuid

GRACE = float(os.environ.get("TARVO_TEST_GRACE", "30"))
LIMIT = float(os.environ.get("TARVO_TEST_LIMIT", "0")) or None
POLL = 0.1
# How long the test's programs may take to end after its process did.
SETTLE = 3.0
MARKER = "TARVO_TEST_RUN"
# The first line of a closing summary: GoogleTest's count of the tests it ran, unittest's.
SUMMARY_START = re.compile(rb"\[==========\] \d+ tests? from \d+ test (suites?|cases?) ran\."
                           rb"|Ran \d+ tests? in [\d.]+s$")
# The lines that follow it: GoogleTest's verdicts and the tests they list, unittest's verdict.
SUMMARY_REST = re.compile(rb"\[  (PASSED  |FAILED  |SKIPPED )\] .*| ?\d+ FAILED TESTS?"
                          rb"|  YOU HAVE \d+ DISABLED TESTS?|OK( \(.*\))?|FAILED \(.*\)|\s*")
# Longer lines are no part of a summary, and are not kept whole.
LONGEST_SUMMARY_LINE = 4096
# Wine's processes of the whole prefix, started by whichever test needed them first; ending them
# would take them from every other test of the suite. By the program's own file name.
SHARED_WINE_PROCESSES = ("explorer.exe", "services.exe", "winedevice.exe", "plugplay.exe",
                         "svchost.exe", "rpcss.exe", "wineserver", "wineserver32", "wineserver64")
# A Wine loader's command line names the program it loads after it.
WINE_LOADERS = ("wine", "wine64", "wine-preloader", "wine64-preloader")


def program_name(words):
    """The file name of the program a command line runs, from a Linux or a Windows path."""
    for word in words:
        name = re.split(r"[\\/]", word)[-1].lower()
        if name not in WINE_LOADERS:
            return name
    return ""


def is_shared_wine_process(words):
    return program_name(words) in SHARED_WINE_PROCESSES


def live_command_line(pid):
    """The words of a live process's command line; None for one that has ended (or is a zombie)."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as stat:
            if stat.read().rsplit(b")", 1)[1].split()[0] in (b"Z", b"X"):
                return None
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            words = [w.decode(errors="replace") for w in cmdline.read().split(b"\0") if w]
    except (OSError, IndexError):
        return None
    return words or None


def carries(pid, marker):
    try:
        with open(f"/proc/{pid}/environ", "rb") as environ:
            return marker in environ.read().split(b"\0")
    except OSError:
        return False


class TestRun:
    """One test's process, started in a session of its own with a marker of its own, writing to a
    file that only it and we hold."""

    def __init__(self, command):
        run_id = uuid.uuid4().hex
        self.marker = f"{MARKER}={run_id}".encode()
        env = dict(os.environ, **{MARKER: run_id})
        with tempfile.NamedTemporaryFile(prefix="tarvo-test-", suffix=".log", delete=False) as file:
            self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=file,
                                            stderr=subprocess.STDOUT, start_new_session=True, env=env)
        self.output = Output(file.name)
        os.unlink(file.name)

    def programs(self):
        """(pid, command line) of the test's live programs, Wine's shared processes left out."""
        found = []
        for entry in filter(str.isdigit, os.listdir("/proc")):
            pid = int(entry)
            if not self.owns(pid):
                continue
            words = live_command_line(pid)
            if not words or is_shared_wine_process(words):
                continue
            found.append((pid, " ".join(words)))
        return found

    def owns(self, pid):
        try:
            if os.getsid(pid) == self.process.pid:
                return True
        except OSError:
            return False
        return carries(pid, self.marker)

    def end_programs(self):
        """Ends the test's programs (and what they start meanwhile); their command lines."""
        ended = {}
        for _ in range(50):
            programs = self.programs()
            if not programs:
                break
            for pid, command_line in programs:
                ended.setdefault(pid, command_line)
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            time.sleep(POLL)
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        return [f"{pid} {command_line}" for pid, command_line in ended.items()]

    def leftovers(self):
        """The test's programs still running a moment after its process ended."""
        deadline = time.monotonic() + SETTLE
        while self.programs() and time.monotonic() < deadline:
            self.output.pump()
            time.sleep(POLL)
        return self.programs()


class Output:
    """The test's output file, copied onto our standard output as it grows."""

    def __init__(self, path):
        self.reader = open(path, "rb")
        self.partial = b""
        self.overlong = False
        self.in_summary = False
        self.result_at = None

    def pump(self):
        chunk = self.reader.read()
        if not chunk:
            return False
        sys.stdout.buffer.write(chunk)
        sys.stdout.buffer.flush()
        self.note_lines(chunk)
        return True

    def note_lines(self, chunk):
        lines = (self.partial + chunk).split(b"\n")
        self.partial = lines.pop()
        for line in lines:
            self.note_line(None if self.overlong else line.rstrip(b"\r"))
            self.overlong = False
        if len(self.partial) > LONGEST_SUMMARY_LINE:
            self.note_line(None)
            self.partial = b""
            self.overlong = True

    def note_line(self, line):
        """A result counts while nothing but its summary's lines came after it: a driver script's
        next run starts the wait again. A test's own verdict before the summary is no result."""
        if line is not None and SUMMARY_START.match(line):
            self.in_summary = True
            self.result_at = time.monotonic()
        elif not (self.in_summary and line is not None and SUMMARY_REST.fullmatch(line)):
            self.in_summary = False
            self.result_at = None

    def result_overdue(self):
        return self.result_at is not None and time.monotonic() - self.result_at > GRACE


def report_ended(reason, ended):
    print(f"\nrun_test: {reason}; ended them:", flush=True)
    for line in ended:
        print(f"  {line}", flush=True)


def overrun(output, started):
    """Why the test must be ended now, or None."""
    if output.result_overdue():
        return f"the test was still running {GRACE:.0f} s after its result"
    if LIMIT and time.monotonic() - started > LIMIT:
        return f"the test was still running after {LIMIT:.0f} s, its time limit"
    return None


def run(command):
    started = time.monotonic()
    test = TestRun(command)
    while test.process.poll() is None:
        if not test.output.pump():
            time.sleep(POLL)
        reason = overrun(test.output, started)
        if reason:
            ended = test.end_programs()
            test.output.pump()
            report_ended(f"{reason}. Its processes then", ended)
            return 1
    if test.leftovers():
        ended = test.end_programs()
        test.output.pump()
        report_ended(f"the test ended (exit code {test.process.returncode}) while programs it started "
                     "ran on", ended)
        return 1
    test.output.pump()
    return test.process.returncode


def main():
    if len(sys.argv) < 2:
        print("usage: run_test.py COMMAND [args...]", file=sys.stderr)
        return 2
    return run(sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
