"""Runs the main window's page-browser test from a fresh folder beside the stand-in web service in
demo mode, which serves the dashboard page; settings.ini points the window at it."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from console_run import CONSOLE_FILES  # noqa: E402
from demo_peers import DemoWebService  # noqa: E402


class MainWindowPageTest(unittest.TestCase):
    exe = None

    def test_page_browser(self):
        folder = peerkit.fresh_install_dir("main-window-page", [self.exe] + CONSOLE_FILES[1:])
        with DemoWebService(folder, lifetime=180) as service:
            service.write_settings(folder, "StatisticsHost=127.0.0.1\n")
            exe = os.path.join(folder, os.path.basename(self.exe))
            self.assertEqual(0, peerkit.run_gtest(exe, timeout=150))


if __name__ == "__main__":
    MainWindowPageTest.exe = sys.argv.pop(1)
    unittest.main()
