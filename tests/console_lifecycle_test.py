"""TesselMgr.exe's single-instance road with real processes under Wine."""
import datetime
import hashlib
import json
import os
import ssl
import subprocess
import sys
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from console_run import (PROBE, WM_LOGIN_ABORT, WM_LOGIN_RESULT, KeptSettings,  # noqa: E402
                         close_main_window, close_main_window_under_tutorial, install, remember_setting,
                         run_console)
from web_service_peer import WebServicePeer  # noqa: E402

CONSOLE_DIR = os.path.join(peerkit.BINARY_DIR, "console")
CONSOLE = os.path.join(CONSOLE_DIR, "TesselMgr.exe")
BROWSER_HOST = os.path.join(CONSOLE_DIR, "KQCEF2.dll")
BROWSER_ENGINE = os.path.join(CONSOLE_DIR, "libcef.dll")
TEST_KEY = "TestKey_16bytes!"
# A sign-in the dialog remembers, without auto-login: it holds this account when told it succeeded.
REMEMBERED = {"usrenameMgr": "13800000021", "PassWordMgr": "RememberedPass21", "RemberPsd": "1",
              "RemberAutoLogin": "0"}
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
            console = subprocess.Popen([peerkit.WINE64, os.path.join(folder, "TesselMgr.exe"), "LogCancel"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.assertEqual(0, old.restores())
            # The old one is gone: the new one shows its sign-in dialog, which the probe cancels.
            subprocess.run([peerkit.WINE64, PROBE, "post", str(WM_LOGIN_ABORT), "30000"], timeout=60)
            self.assertEqual(0, console.wait(timeout=60))
            self.assertNotIn(ONLY_ONE, read_log(folder))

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
        run_console(os.path.join(folder, ".", "TesselMgr.exe"))
        query = subprocess.run([peerkit.WINE64, "reg", "query", peerkit.SETTINGS_KEY,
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
        run_console(os.path.join(folder, "TesselMgr.exe"))
        self.assertFalse(os.path.exists(os.path.join(folder, "TightVnc")))
        with open(os.path.join(folder, "ver.ini"), "rb") as ini:
            text = ini.read().decode("utf-16" if ini.peek(2)[:2] == b"\xff\xfe" else "gbk")
        self.assertIn("[product]", text)
        self.assertIn("ver=2.1.8.8", text)


REMOTE_TOOL_FILES = ["KQVnc.dll", "KQVnc.ini", "KQRemoteLibrary.7Z", "7za.exe", "debug.log",
                     os.path.join("log", "KQvnc", "vnc.log"), os.path.join("KQRemoteLibrary", "tool.bin")]


class ExitTest(unittest.TestCase):
    """The end of a session: a sign-in that succeeded (the result posted as a sign-in thread does)
    or one that was given up."""

    def run_session(self, name, answer, wparam, listed_launcher=b"new launcher", first_run=False):
        with KeptSettings(REMEMBERED):
            for setting, value in REMEMBERED.items():
                remember_setting(setting, value, TEST_KEY)
            return self.run_session_from_remembered_sign_in(name, answer, wparam, listed_launcher, first_run)

    def run_session_from_remembered_sign_in(self, name, answer, wparam, listed_launcher, first_run):
        """The launcher's download left "new launcher" in update\\ and a manifest listing
        listed_launcher's MD5 for it. The tutorial counts as seen unless first_run: then the main
        window is closed while the tutorial stands in front of it."""
        folder = install(name)
        if first_run:
            subprocess.run([peerkit.WINE64, "reg", "add", peerkit.SETTINGS_KEY, "/v", "MgrFisrtRun", "/t",
                            "REG_DWORD", "/d", "1", "/f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=60, check=True)
        for leftover in REMOTE_TOOL_FILES + [os.path.join("update", "TesselMgrLauncher.exe")]:
            os.makedirs(os.path.dirname(os.path.join(folder, leftover)), exist_ok=True)
            with open(os.path.join(folder, leftover), "w") as out:
                out.write("new launcher" if "update" in leftover else "x")
        with open(os.path.join(folder, "update", "TesselMgr.txt"), "w") as manifest:
            manifest.write(f"[launcher]\nmd5={hashlib.md5(listed_launcher).hexdigest()}\n"
                           "SavePath=TesselMgrLauncher.exe\n")
        with open(os.path.join(folder, "TesselMgrLauncher.exe"), "w") as out:
            out.write("old launcher")
        with WebServicePeer(folder, TEST_KEY) as service:
            service.write_settings(folder)
            announce_no_update(service, folder)
            code = run_console(os.path.join(folder, "TesselMgr.exe"), answer=answer, wparam=wparam,
                               close=close_main_window_under_tutorial if first_run else close_main_window)
            logouts = service_requests(service, folder, "clientapi/logout")
        return folder, code, logouts

    def assert_ended_like_a_session(self, folder, code, logouts):
        self.assertEqual(0, code, "the console is still running")
        self.assertEqual(1, logouts)
        for leftover in REMOTE_TOOL_FILES + [os.path.join("update", "TesselMgrLauncher.exe")]:
            self.assertFalse(os.path.exists(os.path.join(folder, leftover)), leftover)
        with open(os.path.join(folder, "TesselMgrLauncher.exe")) as launcher:
            self.assertEqual("new launcher", launcher.read())
        self.assertIn("[TesselMgr]Tarvo控制台 退出".encode("gbk"), read_log(folder))

    def test_signed_in_session_signs_out_and_cleans_up(self):
        folder, code, logouts = self.run_session("lifecycle-exit", WM_LOGIN_RESULT, 1)
        self.assert_ended_like_a_session(folder, code, logouts)
        log = read_log(folder)
        # The dialog read the remembered sign-in (no read failure), and none of it reached the log.
        for setting in ("usrenameMgr", "PassWordMgr"):
            self.assertNotIn(f"key:{setting}".encode("ascii"), log)
            self.assertNotIn(REMEMBERED[setting].encode("gbk"), log)

    def test_close_while_the_first_run_tutorial_stands_ends_the_session(self):
        """As the quit-event watcher, the update, the daily restart and the token keep-alive close
        the main window: the tutorial goes with it and the console ends as after any session."""
        folder, code, logouts = self.run_session("lifecycle-exit-tutorial", WM_LOGIN_RESULT, 1, first_run=True)
        self.assert_ended_like_a_session(folder, code, logouts)

    def test_launcher_copy_cut_short_is_not_installed(self):
        folder, code, _ = self.run_session("lifecycle-exit-partial", WM_LOGIN_RESULT, 1,
                                           listed_launcher=b"new launcher, whole")
        self.assertEqual(0, code)
        with open(os.path.join(folder, "TesselMgrLauncher.exe")) as launcher:
            self.assertEqual("old launcher", launcher.read())
        self.assertTrue(os.path.exists(os.path.join(folder, "update", "TesselMgrLauncher.exe")))
        self.assertIn("与TesselMgr.txt中的Md5不符，不替换升级程序".encode("gbk"), read_log(folder))

    def test_cancelled_sign_in_neither_signs_out_nor_cleans_up(self):
        folder, code, logouts = self.run_session("lifecycle-cancel", WM_LOGIN_ABORT, 0)
        self.assertEqual(0, code)
        self.assertEqual(0, logouts)
        for leftover in REMOTE_TOOL_FILES:
            self.assertTrue(os.path.exists(os.path.join(folder, leftover)), leftover)
        self.assertNotIn("[TesselMgr]Tarvo控制台 退出".encode("gbk"), read_log(folder))


def service_control(service, folder, command):
    tls = ssl.create_default_context(cafile=os.path.join(folder, "ca.pem"))
    request = urllib.request.Request(service.url + "/__control", method="POST",
                                     data=json.dumps(command).encode("utf-8"))
    with urllib.request.urlopen(request, context=tls, timeout=10) as answer:
        return json.loads(answer.read().decode("utf-8"))


def service_requests(service, folder, path):
    """How many requests to path reached the stand-in."""
    return len(service_control(service, folder, {"op": "requests", "path": path})["requests"])


def announce_no_update(service, folder):
    """The running version is the newest: no update question stands in front of the window being
    closed."""
    service_control(service, folder, {"op": "script", "path": "clientapi/update", "answer": {"json": {
        "status": 200, "data": {"msg": "", "file_md5": "", "version": "2.1.8.8", "download": "", "force": 0}}}})


if __name__ == "__main__":
    unittest.main()
