"""Runs the remote page commands' launch tests from a fresh folder beside the stand-in web service,
with the stand-in viewer installed as tvnviewer.exe, then searches the day's log for the remote
codes the service handed out."""
import datetime
import glob
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from web_service_peer import WebServicePeer  # noqa: E402

TEST_KEY = "TestKey_16bytes!"
PROBE = os.path.join(peerkit.BINARY_DIR, "tests", "RemoteToolProbe.exe")


class PageCommandLaunchTest(unittest.TestCase):
    exe = None

    def test_launches_against_the_stand_in_service(self):
        exe = peerkit.install_with_settings("page-command-launches", self.exe, "")
        folder = os.path.dirname(exe)
        shutil.copy2(PROBE, os.path.join(folder, "tvnviewer.exe"))
        with WebServicePeer(folder, TEST_KEY, lifetime=400) as service:
            service.write_settings(folder, "RelayIp=127.0.0.8\n")
            self.assertEqual(0, peerkit.run_gtest(exe, timeout=300))
            secrets = service.secrets()
        today = datetime.date.today().strftime("%Y%m%d")
        text = b"".join(open(path, "rb").read() for path in glob.glob(os.path.join(folder, "log", f"*{today}.log")))
        peerkit.assert_no_secrets(self, text, secrets, encodings=("utf-8",))


if __name__ == "__main__":
    PageCommandLaunchTest.exe = sys.argv.pop(1)
    unittest.main()
