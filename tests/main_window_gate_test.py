"""Runs the main window's gate-handler tests from a fresh folder whose settings.ini holds the
tests' shared key, then searches the day's log for the remote codes the tests forwarded."""
import datetime
import glob
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from console_run import CONSOLE_FILES  # noqa: E402

TEST_KEY = "TestKey_16bytes!"
# Codes and passwords the tests forward; none may reach the log.
SECRETS = ("M1#pw", "M1#p\"w", "VORPA-7", "123#pw", "123pw")


class MainWindowGateTest(unittest.TestCase):
    exe = None

    def test_gate_handler(self):
        # The main window loads the browser host beside it.
        exe = peerkit.install_with_settings(
            "main-window-gate", self.exe,
            f"[Tarvo]\nSharedKey={TEST_KEY}\nRelayIp=127.0.0.8\nStatisticsHost=127.0.0.1\n",
            CONSOLE_FILES[1:])
        self.assertEqual(0, peerkit.run_gtest(exe, timeout=250))
        today = datetime.date.today().strftime("%Y%m%d")
        logs = glob.glob(os.path.join(os.path.dirname(exe), "log", f"*{today}.log"))
        text = b"".join(open(path, "rb").read() for path in logs)
        self.assertIn("[GataServer]控制台收到客户端转发远程码消息!".encode("gbk"), text)
        for secret in SECRETS:
            self.assertNotIn(secret.encode("ascii"), text)


if __name__ == "__main__":
    MainWindowGateTest.exe = sys.argv.pop(1)
    unittest.main()
