"""A whole sign-in under Wine: the console signs in against the stand-in web service and opens its
main window, found by its class "DlgMain" and title; closing it ends the session."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from console_lifecycle_test import read_log, service_requests  # noqa: E402
from console_run import PROBE, close_main_window, install  # noqa: E402
from web_service_peer import WebServicePeer  # noqa: E402

TEST_KEY = "TestKey_16bytes!"


class MainWindowTest(unittest.TestCase):
    def test_signed_in_console_opens_its_main_window(self):
        folder = install("main-window")
        with WebServicePeer(folder, TEST_KEY) as service:
            with open(os.path.join(folder, "settings.ini"), "w", encoding="ascii") as ini:
                ini.write("[Tarvo]\n" + service.settings_lines())
            console = subprocess.Popen([peerkit.WINE64, os.path.join(folder, "TesselMgr.exe"), "LogCancel"],
                                       cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                typed = subprocess.run([peerkit.WINE64, PROBE, "signin", "13800000000", "Demo@2026", "30000"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
                self.assertEqual(0, typed.returncode)
                self.assertTrue(close_main_window(), "no window of class DlgMain titled Tarvo控制台")
                self.assertEqual(0, console.wait(timeout=60))
            finally:
                if console.poll() is None:
                    console.kill()
            self.assertEqual(1, service_requests(service, folder, "clientapi/singlelogin"))
            self.assertEqual(1, service_requests(service, folder, "clientapi/logout"))
        self.assertIn("[TesselMgr]Tarvo控制台 退出".encode("gbk"), read_log(folder))


if __name__ == "__main__":
    unittest.main()
