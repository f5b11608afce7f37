"""A whole sign-in under Wine: the console signs in against the stand-in web service and opens its
main window, found by its class "DlgMain" and title; its refresh worker fetches the abnormal netbars,
the groups and the counters, the browsing history is loaded; closing it reports the history, whole
even when the service is slow to answer, and only then ends the session. Its gate receiver registers
on the gate's local ports. Messages that another program posts with a made-up pointer leave it
running."""
import os
import subprocess
import sys
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from console_lifecycle_test import read_log, service_control, service_requests  # noqa: E402
from console_run import PROBE, close_main_window, install, running_console, type_sign_in  # noqa: E402
from web_service_peer import WebServicePeer  # noqa: E402

TEST_KEY = "TestKey_16bytes!"
STATISTICS_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers", "statistics_server.py")
# What the running main window asks the service for without being told to.
REFRESH_PATHS = ["clientapi/geteventnetbar", "clientapi/showallgroup", "clientapi/log/num",
                 "clientapi/geteventnum", "clientapi/getuselog"]
# The main window's messages whose lParam points at data, as (message, wParam): another program can
# post them too, with a number that points at nothing of the console's.
POINTER_MESSAGES = [(1125, 7), (1127, 24), (1225, 0), (1226, 0), (1228, 0), (1234, 1), (1236, 0), (1237, 0),
                    (1238, 0), (1239, 0)]
FOREIGN_POINTER = "0x12345678"
# The history report at close is answered late: longer than the sign-out's own wait, within the
# exit's wait for the reports.
SLOW_REPORT = {"json": {"status": 200}, "delay": 3}
REPORTED, SIGNED_OUT, ENDED = "上报网吧浏览历史记录 成功", "Tarvo控制台登出 成功", "[TesselMgr]Tarvo控制台 退出"


def statistics(path):
    with urllib.request.urlopen("http://127.0.0.1:8888" + path, timeout=10) as answer:
        return answer.read().decode("latin-1")


def wait_for_statistics(timeout=60):
    """The number of records the statistics server stored, once there is one or the time ran out."""
    deadline = time.monotonic() + timeout
    while int(statistics("/__count")) == 0 and time.monotonic() < deadline:
        time.sleep(0.5)
    return int(statistics("/__count"))


def wait_for_log_line(folder, text, timeout=60):
    """Whether the day's log holds text before the time ran out."""
    deadline = time.monotonic() + timeout
    while text.encode("gbk") not in read_log(folder) and time.monotonic() < deadline:
        time.sleep(0.5)
    return text.encode("gbk") in read_log(folder)


def wait_for_requests(service, folder, paths, timeout=60):
    """The paths that got no request before the time ran out."""
    deadline = time.monotonic() + timeout
    missing = list(paths)
    while missing and time.monotonic() < deadline:
        missing = [path for path in missing if service_requests(service, folder, path) == 0]
        time.sleep(0.5)
    return missing


def post_foreign_pointers():
    """Posts each pointer message to the main window from the probe's process; the messages that
    could not be posted."""
    failed = []
    for message, wparam in POINTER_MESSAGES:
        posted = subprocess.run([peerkit.WINE64, PROBE, "postclass", "DlgMain", str(message), "30000", str(wparam),
                                 FOREIGN_POINTER], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        if posted.returncode != 0:
            failed.append(message)
    return failed


class MainWindowTest(unittest.TestCase):
    def test_signed_in_console_opens_its_main_window(self):
        folder = install("main-window")
        with WebServicePeer(folder, TEST_KEY) as service, \
                peerkit.Peer(STATISTICS_SERVER, port=8888, lifetime=140):
            service.write_settings(folder, "StatisticsHost=127.0.0.1\n")
            with running_console(folder, "LogCancel") as console:
                self.assertTrue(type_sign_in("13800000000", "Demo@2026"))
                self.assertEqual([], wait_for_requests(service, folder, REFRESH_PATHS))
                # Bound to a probed local address or, when the gate echoed none, the wildcard one.
                self.assertTrue(wait_for_log_line(folder, "外网socket绑定IP地址["),
                                "the main window's gate receiver did not register")
                # The version and activity reports of the running console.
                self.assertGreater(wait_for_statistics(), 0)
                self.assertTrue(statistics("/__last").startswith("opt=put&"), statistics("/__last"))
                # Ignored: the window neither reads nor frees what another program's number points at.
                self.assertEqual([], post_foreign_pointers())
                service_control(service, folder, {"op": "script", "path": "clientapi/setuselog", "answer": SLOW_REPORT})
                self.assertTrue(close_main_window(), "no window of class DlgMain titled Tarvo控制台")
                self.assertEqual(0, console.wait(timeout=60))
            self.assertEqual(1, service_requests(service, folder, "clientapi/singlelogin"))
            self.assertEqual(1, service_requests(service, folder, "clientapi/logout"))
            # The loaded history holds the one gid of the groups; closing reports it once.
            self.assertEqual(1, service_requests(service, folder, "clientapi/setuselog"))
        # The report's answer came before the sign-out went, and both before the end.
        log = read_log(folder)
        places = [log.find(line.encode("gbk")) for line in (REPORTED, SIGNED_OUT, ENDED)]
        self.assertNotIn(-1, places, log[-600:].decode("gbk", "replace"))
        self.assertEqual(sorted(places), places)


if __name__ == "__main__":
    unittest.main()
