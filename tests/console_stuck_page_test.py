"""The console under Wine with service pages that never end their scripts and whose sub-frames
come from a server that takes connections and never answers: the netbar page the dashboard asks for
while its script spins loads, the dashboard's script ending as it is left; the netbar page's script
ends at its time budget with the error on the page's console, its sub-frames then ask and wait; the
answers the console sends these pages run in neither; and the console, closed while sub-frames wait,
ends within a few seconds."""
import os
import socket
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from console_page_test import page_console, wait_for_console_line  # noqa: E402
from console_run import close_main_window, install, running_console, type_sign_in  # noqa: E402
from demo_peers import DemoWebService  # noqa: E402
import web_service_demo  # noqa: E402

TIMEOUT_MARK = b'"Uncaught RangeError: execution timeout"'
NETBAR_PAGE_MARK = b'"page SingleBar"'
ANSWER_MARK = b'"answer ran'
# After the page's own script, which asks the console for its system information: the dashboard asks
# for a netbar's page, then every page spins for ever, and so would every answer the console sends.
ENDLESS_SCRIPT = """
JsHandleCallback = function (text) { console.log("answer ran in " + page); for (;;) {} };
if (page == "Dashboard") { frameCommand("GotoSingleNetbar", {"gid": "2001"}); }
for (;;) {}
"""
SUB_FRAMES = 16
# Scripts stop and fetches are cancelled at once, so the console ends within its gate receiver's
# 1 s time-out and Wine's slack: before the 5 s the browser layer waits for a thread that does not
# let go of its task.
EXIT_DEADLINE = 4


class SilentServer:
    """Takes connections on a free port and never answers them."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(SUB_FRAMES * 2)
        self.connections = []

    def __enter__(self):
        threading.Thread(target=self.take_connections, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.listener.close()
        for connection in self.connections:
            connection.close()
        return False

    def take_connections(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections.append(connection)

    def sub_frames(self):
        base = f"http://127.0.0.1:{self.listener.getsockname()[1]}"
        return "".join(f'<iframe src="{base}/frame{i}"></iframe>' for i in range(SUB_FRAMES))


class StuckPageTest(unittest.TestCase):
    def test_a_page_that_never_ends_holds_neither_its_answers_nor_the_exit(self):
        folder = install("stuck-page")
        with DemoWebService(folder, lifetime=180) as service, SilentServer() as silent:
            service.write_settings(folder, "StatisticsHost=127.0.0.1\n")
            service.control({"op": "page_script", "script": ENDLESS_SCRIPT})
            service.control({"op": "page_markup", "html": silent.sub_frames()})
            with running_console(folder, "LogCancel") as console:
                self.assertTrue(type_sign_in(web_service_demo.PASSWORD_ACCOUNT, web_service_demo.PASSWORD))
                self.assertIsNotNone(wait_for_console_line(folder, NETBAR_PAGE_MARK), page_console(folder))
                self.assertIsNotNone(wait_for_console_line(folder, TIMEOUT_MARK), page_console(folder))
                # The dashboard was left before its load ended, so none of its sub-frames asked; the
                # netbar page's ask once its own script has ended at its budget, and wait when the
                # console closes.
                self.assertTrue(peerkit.wait_until(lambda: len(silent.connections) > 0),
                                "no sub-frame of the netbar page asked the server")
                # The answers to both pages' requests for system information came seconds ago.
                self.assertEqual([], [line for line in page_console(folder) if ANSWER_MARK in line])
                self.assertTrue(close_main_window(), "no window of class DlgMain titled Tarvo控制台")
                try:
                    self.assertEqual(0, console.wait(timeout=EXIT_DEADLINE))
                except subprocess.TimeoutExpired:
                    self.fail(f"the console still runs {EXIT_DEADLINE} s after its main window closed")


if __name__ == "__main__":
    unittest.main()
