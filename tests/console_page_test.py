"""The console's page browser under Wine: a signed-in console loads the stand-in web service's
dashboard into its browser, where the page's call to the console's synchronous extension gets the
console's exact answer and its system information request through the asynchronous one is answered
through the page's JsHandleCallback (the page writes both to its console, which the browser engine
logs to debug.log); and the console started as the engine's renderer ends through its entry point."""
import json
import os
import subprocess
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from console_lifecycle_test import read_log  # noqa: E402
from console_run import close_main_window, install, running_console, type_sign_in  # noqa: E402
from demo_peers import DemoWebService  # noqa: E402
import web_service_demo  # noqa: E402

SYNC_ANSWER = '{"message":"cef3test"}\n'
ANSWER_MARK = b'"MatrixCommunicateSync answered '
CALLBACK_MARK = b'"JsHandleCallback '


def page_console(folder):
    """The page console lines the engine logged to debug.log so far."""
    try:
        with open(os.path.join(folder, "debug.log"), "rb") as log:
            return [line for line in log.read().splitlines() if b":INFO:CONSOLE(" in line]
    except FileNotFoundError:
        return []


def logged_text(line, mark):
    """The text a page logged after mark, URL-encoded as the page wrote it."""
    return urllib.parse.unquote(line.split(mark, 1)[1].rstrip(b'"').decode("ascii"))


def wait_for_console_line(folder, mark, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for line in page_console(folder):
            if mark in line:
                return line
        time.sleep(0.5)
    return None


class PageBrowserTest(unittest.TestCase):
    def test_the_dashboard_page_loads_and_gets_the_consoles_answer(self):
        folder = install("page-browser")
        with DemoWebService(folder, lifetime=140) as service:
            service.write_settings(folder, "StatisticsHost=127.0.0.1\n")
            with running_console(folder, "LogCancel") as console:
                self.assertTrue(type_sign_in(web_service_demo.PASSWORD_ACCOUNT, web_service_demo.PASSWORD))
                answered = wait_for_console_line(folder, ANSWER_MARK)
                lines = page_console(folder)
                self.assertIsNotNone(answered, lines)
                self.assertIn(b'] "page Dashboard"', b"\n".join(lines))
                self.assertEqual(SYNC_ANSWER, logged_text(answered, ANSWER_MARK))
                called_back = wait_for_console_line(folder, CALLBACK_MARK)
                self.assertIsNotNone(called_back, page_console(folder))
                self.assert_system_information(json.loads(logged_text(called_back, CALLBACK_MARK),
                                                          object_pairs_hook=list))
                self.assertTrue(close_main_window(), "no window of class DlgMain titled Tarvo控制台")
                self.assertEqual(0, console.wait(timeout=60))

    def assert_system_information(self, answer):
        self.assertEqual(["pars", "taskId"], [name for name, _ in answer])
        self.assertEqual(web_service_demo.SYSINFO_TASK, answer[1][1])
        members = answer[0][1]
        self.assertEqual(["sys", "mac", "ver", "pcname"], [name for name, _ in members])
        self.assertEqual("2.1.8.8", members[2][1])
        self.assertTrue(all(value for _, value in members), members)

    def test_started_as_the_renderer_it_ends_without_starting_the_console(self):
        folder = install("renderer-road")
        renderer = subprocess.Popen([peerkit.WINE64, os.path.join(folder, "TesselMgr.exe"), "--type=renderer"],
                                    cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.assertEqual(0, renderer.wait(timeout=60))
        except subprocess.TimeoutExpired:
            renderer.kill()
            self.fail("the renderer went on as the console: " + read_log(folder).decode("gbk", "replace"))
        log = read_log(folder)
        self.assertIn("[TesselMgr]渲染进程退出!".encode("gbk"), log)
        self.assertNotIn("Tarvo控制台启动".encode("gbk"), log)


if __name__ == "__main__":
    unittest.main()
