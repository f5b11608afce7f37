"""Runs one test command for CTest: run_test.py COMMAND [args...]

CTest ends a test when its output pipe closes, not when its process ends. Wine starts helper
processes on demand (the desktop process among them) that inherit the standard handles of the
program that needed them and outlive it; given CTest's pipe, they hold the test open until the
end of the suite or CTest's limit. So the test writes to a file of its own, streamed back here,
and the test is over when its process is.

A test still running GRACE seconds after it printed its result (GoogleTest's or unittest's
summary, with nothing after it) is ended and fails, naming the processes that were still there.
A test still running at TARVO_TEST_LIMIT seconds (set a little under CTest's own limit, which
kills this runner alone and reports nothing) is ended the same way.
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

GRACE = float(os.environ.get("TARVO_TEST_GRACE", "30"))
LIMIT = float(os.environ.get("TARVO_TEST_LIMIT", "0")) or None
POLL = 0.1
# The last lines of GoogleTest's summary, and unittest's closing verdict after its count.
RESULT = re.compile(rb"^\[  (PASSED|FAILED)  \] \d+ tests?[.,]|^\[  FAILED  \] \S+"
                    rb"|^ ?\d+ FAILED TESTS?$|^  YOU HAVE \d+ DISABLED TESTS?$"
                    rb"|^Ran \d+ tests? in [\d.]+s\s*\n\s*\n(OK|FAILED)", re.MULTILINE)
# How much of the output before a new chunk a result line may start in.
RESULT_OVERLAP = 512
# Wine's processes of the whole prefix, started by whichever test needed them first; ending them
# would take them from every other test of the suite.
SHARED_WINE_PROCESSES = ("explorer.exe", "services.exe", "winedevice.exe", "plugplay.exe",
                         "svchost.exe", "rpcss.exe", "wineserver")


def session_processes(sid):
    """(pid, command line) of every process in a session."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.getsid(int(entry)) != sid:
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                words = [w for w in cmdline.read().split(b"\0") if w]
        except (OSError, ProcessLookupError):
            continue
        found.append((int(entry), b" ".join(words).decode(errors="replace")))
    return found


def is_shared_wine_process(command_line):
    return any(name in command_line.lower() for name in SHARED_WINE_PROCESSES)


def end_test(process):
    """Ends the test's own processes and returns their command lines."""
    held_by = []
    for pid, command_line in session_processes(process.pid):
        if is_shared_wine_process(command_line):
            continue
        held_by.append(f"{pid} {command_line}")
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    process.wait()
    return held_by


class Output:
    """The test's output file, copied onto our standard output as it grows."""

    def __init__(self, path):
        self.reader = open(path, "rb")
        self.before = b""
        self.result_at = None

    def pump(self):
        chunk = self.reader.read()
        if not chunk:
            return False
        sys.stdout.buffer.write(chunk)
        sys.stdout.buffer.flush()
        self.note_result(chunk)
        return True

    def note_result(self, chunk):
        """A result counts while nothing but result lines came after it: a driver script's next
        run starts the wait again."""
        text = self.before + chunk
        ends_in_chunk = any(m.end() > len(self.before) for m in RESULT.finditer(text))
        self.result_at = time.monotonic() if ends_in_chunk else None
        self.before = text[-RESULT_OVERLAP:]

    def result_overdue(self):
        return self.result_at is not None and time.monotonic() - self.result_at > GRACE


def start(command):
    """Starts the test in a session of its own, writing to a file that only it and we hold."""
    with tempfile.NamedTemporaryFile(prefix="tarvo-test-", suffix=".log", delete=False) as file:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=file,
                                   stderr=subprocess.STDOUT, start_new_session=True)
    output = Output(file.name)
    os.unlink(file.name)
    return process, output


def report_held(reason, held_by):
    print(f"\nrun_test: {reason}; ended it. Its processes then:", flush=True)
    for line in held_by:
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
    process, output = start(command)
    while process.poll() is None:
        if not output.pump():
            time.sleep(POLL)
        reason = overrun(output, started)
        if reason:
            held_by = end_test(process)
            output.pump()
            report_held(reason, held_by)
            return 1
    output.pump()
    return process.returncode


def main():
    if len(sys.argv) < 2:
        print("usage: run_test.py COMMAND [args...]", file=sys.stderr)
        return 2
    return run(sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
