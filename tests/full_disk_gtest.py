"""Runs a test executable under Wine as on a disk that fills up: no file it writes grows past 64 KB
(RLIMIT_FSIZE, with SIGXFSZ ignored so that the write fails instead of ending the program), and
"large.bin" beside it, written first, is larger than that: full_disk_gtest.py EXE

The prefix's wineserver must already run (scripts/test.sh keeps one): one started by this program
would take the limit over too."""
import os
import resource
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402

LIMIT = 64 * 1024


def cut_writes():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, LIMIT))


def main():
    exe = sys.argv[1]
    with open(os.path.join(os.path.dirname(exe), "large.bin"), "wb") as large:
        large.write(os.urandom(4 * LIMIT))
    return peerkit.run_gtest(exe, preexec_fn=cut_writes)


if __name__ == "__main__":
    sys.exit(main())
