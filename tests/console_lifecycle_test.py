"""TesselMgr.exe's single-instance road with real processes under Wine."""
import datetime
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402

CONSOLE_DIR = os.path.join(peerkit.BINARY_DIR, "console")
CONSOLE = os.path.join(CONSOLE_DIR, "TesselMgr.exe")
BROWSER_HOST = os.path.join(CONSOLE_DIR, "KQCEF2.dll")
BROWSER_ENGINE = os.path.join(CONSOLE_DIR, "libcef.dll")
PROBE = os.path.join(peerkit.BINARY_DIR, "tests", "ConsoleProbe.exe")
ONLY_ONE = "[TesselMgr]只能运行一个实例!".encode("gbk")


def day_log(folder):
    return os.path.join(folder, "log", f"TesselMgr{datetime.date.today():%Y%m%d}.log")


def read_log(folder):
    try:
        with open(day_log(folder), "rb") as log:
            return log.read()
    except FileNotFoundError:
        return b""


class RunningConsole:
    """The probe holding the console's event and window titled like the console."""

    def __init__(self, hold_ms):
        self.process = subprocess.Popen([peerkit.WINE64, PROBE, "hold", str(hold_ms)],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def __enter__(self):
        line = self.process.stdout.readline()
        if line.strip() != b"holding":
            raise RuntimeError(f"probe did not start: {line!r}")
        return self

    def restores(self):
        """Waits for the probe to end and returns how many SC_RESTORE it saw."""
        out, _ = self.process.communicate(timeout=60)
        return out.split().count(b"restore")

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        return False


class SingleInstanceTest(unittest.TestCase):
    def install(self, name):
        return peerkit.fresh_install_dir(name, [CONSOLE, BROWSER_HOST, BROWSER_ENGINE])

    def test_second_console_restores_the_first_and_exits(self):
        folder = self.install("lifecycle-second")
        with RunningConsole(6000) as first:
            result = peerkit.run_windows_program(os.path.join(folder, "TesselMgr.exe"))
            self.assertEqual(0, result.returncode)
            self.assertIn(ONLY_ONE, read_log(folder))
            self.assertEqual(1, first.restores())

    def test_restarted_console_waits_for_the_old_one_to_end(self):
        folder = self.install("lifecycle-restart")
        with RunningConsole(1500) as old:
            started = time.monotonic()
            result = peerkit.run_windows_program(os.path.join(folder, "TesselMgr.exe"),
                                                 ["LogCancel"])
            self.assertEqual(0, result.returncode)
            self.assertGreater(time.monotonic() - started, 1.0)
            self.assertNotIn(ONLY_ONE, read_log(folder))
            self.assertEqual(0, old.restores())

    def test_restarted_console_gives_up_when_the_old_one_stays(self):
        folder = self.install("lifecycle-restart-stuck")
        with RunningConsole(15000) as old:
            started = time.monotonic()
            result = peerkit.run_windows_program(os.path.join(folder, "TesselMgr.exe"),
                                                 ["force_restart"])
            elapsed = time.monotonic() - started
            self.assertEqual(0, result.returncode)
            self.assertIn(ONLY_ONE, read_log(folder))
            self.assertGreater(elapsed, 7.5)
            self.assertLess(elapsed, 14)
            self.assertEqual(1, old.restores())


class StartTest(unittest.TestCase):
    def test_start_records_the_canonical_module_path(self):
        folder = peerkit.fresh_install_dir("lifecycle-path", [CONSOLE, BROWSER_HOST, BROWSER_ENGINE])
        # Started through a path with a "." in it.
        peerkit.run_windows_program(os.path.join(folder, ".", "TesselMgr.exe"))
        query = subprocess.run([peerkit.WINE64, "reg", "query", r"HKLM\Software\TesselSrv\Pellmor",
                                "/v", "TesselMgrPath"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        fields = query.stdout.decode("utf-8", "replace").split()
        self.assertIn("TesselMgrPath", fields)
        recorded = fields[fields.index("TesselMgrPath") + 2]
        expected = "Z:" + os.path.join(folder, "TesselMgr.exe").replace("/", "\\")
        self.assertEqual(expected.lower(), recorded.lower())

    def test_start_removes_the_viewer_folder_and_writes_the_version_file(self):
        folder = peerkit.fresh_install_dir("lifecycle-start", [CONSOLE, BROWSER_HOST, BROWSER_ENGINE])
        os.makedirs(os.path.join(folder, "TightVnc", "sub"))
        with open(os.path.join(folder, "TightVnc", "sub", "viewer.cfg"), "w") as leftover:
            leftover.write("x")
        peerkit.run_windows_program(os.path.join(folder, "TesselMgr.exe"))
        self.assertFalse(os.path.exists(os.path.join(folder, "TightVnc")))
        with open(os.path.join(folder, "ver.ini"), "rb") as ini:
            text = ini.read().decode("utf-16" if ini.peek(2)[:2] == b"\xff\xfe" else "gbk")
        self.assertIn("[product]", text)
        self.assertIn("ver=2.1.8.8", text)


if __name__ == "__main__":
    unittest.main()
