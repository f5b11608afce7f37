"""Runs the statistics tests against the stand-in statistics server on the fixed port 8888.

The test executable gets a fresh folder whose settings.ini points StatisticsHost at 127.0.0.1.
"""
import datetime
import glob
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers", "statistics_server.py")
TEST_KEY = "TestKey_16bytes!"


class StatisticsTest(unittest.TestCase):
    exe = None

    def test_reports_against_the_stand_in(self):
        folder = peerkit.fresh_install_dir("service-statistics", [self.exe])
        with open(os.path.join(folder, "settings.ini"), "w", encoding="ascii") as ini:
            ini.write(f"[Tarvo]\nStatisticsHost=127.0.0.1\nSharedKey={TEST_KEY}\n")
        with peerkit.Peer(SERVER, port=8888, lifetime=280):
            exe = os.path.join(folder, os.path.basename(self.exe))
            self.assertEqual(0, peerkit.run_gtest(exe, timeout=250))
        self.assert_outcomes_logged(folder)

    def assert_outcomes_logged(self, folder):
        today = datetime.date.today().strftime("%Y%m%d")
        text = b"".join(open(path, "rb").read() for path in glob.glob(os.path.join(folder, "log", f"*{today}.log")))
        for line in ("控制台发送版本信息成功:1", "控制台发送版本信息失败:1", "控制台发送活跃信息成功:1",
                     "控制台发送Crash信息成功:1", "控制台发送Crash信息失败:1"):
            self.assertIn(line.encode("gbk"), text)


if __name__ == "__main__":
    StatisticsTest.exe = sys.argv.pop(1)
    unittest.main()
