"""TesselMgr.exe writes its day's log beside itself in the fixed line layout."""
import datetime
import os
import re
import shutil
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from console_run import run_console  # noqa: E402

CONSOLE = os.path.join(peerkit.BINARY_DIR, "console", "TesselMgr.exe")
BROWSER_HOST = os.path.join(peerkit.BINARY_DIR, "console", "KQCEF2.dll")
BROWSER_ENGINE = os.path.join(peerkit.BINARY_DIR, "console", "libcef.dll")
LINE = re.compile(rb"^(.{25}) (\d+ *) (\d+ *) (\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\.(\d{3})  (.*)\n$")


def day_log(folder, base):
    today = datetime.date.today().strftime("%Y%m%d")
    return os.path.join(folder, "log", f"{base}{today}.log")


class ConsoleLogTest(unittest.TestCase):
    def test_start_line_layout(self):
        folder = peerkit.fresh_install_dir("console-log", [CONSOLE, BROWSER_HOST, BROWSER_ENGINE])
        run_console(os.path.join(folder, "TesselMgr.exe"))
        with open(day_log(folder, "TesselMgr"), "rb") as log:
            lines = log.readlines()
        self.assertTrue(lines)
        for line in lines:
            match = LINE.match(line)
            self.assertIsNotNone(match, line)
            self.assertEqual(b"TesselMgr.exe".ljust(25), match.group(1))
            self.assertGreaterEqual(len(match.group(2)), 8)
            self.assertGreaterEqual(len(match.group(3)), 8)
            self.assertNotIn(b"\r", line)
        starts = [LINE.match(line).group(11) for line in lines]
        self.assertIn("Tarvo控制台启动[2.1.8.8]".encode("gbk"), starts)

    def test_long_executable_name_and_log_file_replaced_by_folder(self):
        folder = peerkit.fresh_install_dir("console-log-long", [BROWSER_HOST, BROWSER_ENGINE])
        exe = os.path.join(folder, "AVeryLongExecutableFileName.exe")
        shutil.copy2(CONSOLE, exe)
        with open(os.path.join(folder, "log"), "w") as blocker:
            blocker.write("a file where the log folder belongs")
        run_console(exe)
        self.assertTrue(os.path.isdir(os.path.join(folder, "log")))
        with open(day_log(folder, "AVeryLongExecutableFileNa"), "rb") as log:
            first = log.readline()
        self.assertTrue(first.startswith(b"AVeryLongExecutableFileNa "), first)

    def test_start_purges_old_logs(self):
        folder = peerkit.fresh_install_dir("console-log-purge", [CONSOLE, BROWSER_HOST, BROWSER_ENGINE])
        os.makedirs(os.path.join(folder, "log", "sub"))
        old = datetime.date.today() - datetime.timedelta(days=40)
        recent = datetime.date.today() - datetime.timedelta(days=5)
        names = {
            f"TesselMgr{old:%Y%m%d}.log": False,
            f"TesselMgr{recent:%Y%m%d}.log": True,
            os.path.join("sub", f"TesselMgr{old:%Y%m%d}.html"): False,
            "abc.log": True,
            "notes.txt": False,
        }
        for name in names:
            open(os.path.join(folder, "log", name), "w").close()
        run_console(os.path.join(folder, "TesselMgr.exe"))
        for name, kept in names.items():
            self.assertEqual(kept, os.path.exists(os.path.join(folder, "log", name)), name)
        self.assertTrue(os.path.isdir(os.path.join(folder, "log", "sub")))


if __name__ == "__main__":
    unittest.main()
