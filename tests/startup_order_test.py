"""The console's process-wide objects are built before its entry point runs."""
import datetime
import os
import re
import socket
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from console_run import run_console  # noqa: E402

CONSOLE_DIR = os.path.join(peerkit.BINARY_DIR, "console")
INSTALL = [os.path.join(CONSOLE_DIR, name) for name in ("TesselMgr.exe", "KQCEF2.dll", "libcef.dll")]
LINE = re.compile(rb"^.{25} (\d+) +\d+ +\S+ \S+  (.*)\n$")
START = "Tarvo控制台启动[".encode("gbk")
# ctest counts this exit code as a test not run.
SKIPPED = 77


def host_has_adapter():
    """Wine lists the host's interfaces; with only loopback there is no address line to look for."""
    return any(name != "lo" for _, name in socket.if_nameindex())


class StartupOrderTest(unittest.TestCase):
    def test_address_line_comes_before_the_entry_point_in_every_start(self):
        folder = peerkit.fresh_install_dir("startup-order", INSTALL)
        exe = os.path.join(folder, "TesselMgr.exe")
        run_console(exe)
        run_console(exe)
        log = os.path.join(folder, "log", f"TesselMgr{datetime.date.today():%Y%m%d}.log")
        with open(log, "rb") as day:
            lines = [LINE.match(line) for line in day.readlines()]
        lines = [(m.group(1), m.group(2)) for m in lines if m]
        starts = [pid for pid, text in lines if text.startswith(START)]
        self.assertEqual(2, len(starts), lines)
        for pid in starts:
            own = [text for p, text in lines if p == pid]
            mac = rb"ip=[^,]*,mac=([0-9A-F]{2}-){5}[0-9A-F]{2}$"
            address = next(i for i, text in enumerate(own) if re.match(mac, text))
            start = next(i for i, text in enumerate(own) if text.startswith(START))
            self.assertLess(address, start, own)


def main():
    if not host_has_adapter():
        print("skipped: this machine has no network interface besides loopback, so the console "
              "logs no adapter address whose place could be checked")
        sys.exit(SKIPPED)
    unittest.main()


if __name__ == "__main__":
    main()
