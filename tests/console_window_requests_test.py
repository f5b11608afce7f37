"""Requests for the console's small windows by the thousand under Wine: another program posts the
main window thousands of show-loading, about and feedback requests while the dashboard page calls
the remote commands again and again, each leaving its loading window standing (a client viewer
whose code never comes, a server launch whose code the service refuses). The console stays up with
at most one loading window and one about and one feedback dialog, its main window answers, and it
closes and ends."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from console_page_test import page_console, wait_for_console_line  # noqa: E402
from console_run import PROBE, close_main_window, install, running_console, type_sign_in  # noqa: E402
from demo_peers import DemoWebService  # noqa: E402
import web_service_demo  # noqa: E402

WM_MAIN_SHOW_ABOUT, WM_MAIN_SHOW_LOADING, WM_MAIN_SHOW_FEEDBACK = 1229, 1234, 1235
FLOOD = 3000
PAGE_REQUESTS = 1000
LOADING_CLASS, DIALOG_CLASS = "CLoadingDlg", "DUROROVURIDA_USERINFO_wnd"
# After the page's own script: the dashboard asks for a remote session again as each answer comes,
# mostly a client viewer and every 25th time a server launch.
PAGE_LOOP = """
var windowCalls = 0, windowAnswers = 0, shownAnswer = JsHandleCallback;
function windowRequest() {
  windowCalls++;
  if (windowCalls % 25 == 0) { serverRemote("TightVnc", 0); } else { clientRemote("TightVnc"); }
}
JsHandleCallback = function (text) {
  if (text.indexOf("callRemoteSuccess") < 0) { shownAnswer(text); return; }
  windowAnswers++;
  if (windowAnswers % 100 == 0) { console.log("window requests answered " + windowAnswers); }
  if (windowCalls < PAGE_REQUESTS) { windowRequest(); }
};
if (page == "Dashboard") { for (var i = 0; i < 4; i++) { windowRequest(); } }
""".replace("PAGE_REQUESTS", str(PAGE_REQUESTS))
REFUSED = {"json": {"status": 400, "info": "服务器不在线"}}


def probe(*args, timeout=180):
    return subprocess.run([peerkit.WINE64, PROBE, *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=timeout)


def flood(message, wparam=0):
    """Posts the message FLOOD times to the main window; whether all went."""
    return probe("flood", "DlgMain", str(message), str(FLOOD), "120000", str(wparam)).returncode == 0


def windows_of(class_name):
    """How many windows of that class the console has, None when it has no main window."""
    counted = probe("count", class_name, timeout=60)
    return int(counted.stdout) if counted.returncode == 0 else None


class WindowRequestsTest(unittest.TestCase):
    def test_thousands_of_window_requests_leave_one_window_of_each_kind(self):
        folder = install("window-requests")
        with DemoWebService(folder, lifetime=380) as service:
            service.write_settings(folder, "StatisticsHost=127.0.0.1\n")
            for path in ("clientapi/client/getremotecode", "clientapi/server/remote"):
                service.control({"op": "script", "path": path, "answer": REFUSED})
            service.control({"op": "page_script", "script": PAGE_LOOP})
            with running_console(folder, "LogCancel") as console:
                self.assertTrue(type_sign_in(web_service_demo.PASSWORD_ACCOUNT, web_service_demo.PASSWORD))
                self.assertIsNotNone(wait_for_console_line(folder, b'"window requests answered 100"', 120),
                                     page_console(folder)[-5:])
                for message, wparam in ((WM_MAIN_SHOW_LOADING, 0), (WM_MAIN_SHOW_LOADING, 1),
                                        (WM_MAIN_SHOW_ABOUT, 0), (WM_MAIN_SHOW_FEEDBACK, 0)):
                    self.assertTrue(flood(message, wparam), f"{message} could not be posted {FLOOD} times")
                most_loading = [0]

                def dialogs_stand():
                    most_loading[0] = max(most_loading[0], windows_of(LOADING_CLASS) or 0)
                    return windows_of(DIALOG_CLASS) == 2

                self.assertTrue(peerkit.wait_until(dialogs_stand, 180), "the about and feedback dialogs did not stand")
                last = f'"window requests answered {PAGE_REQUESTS}"'.encode()
                self.assertIsNotNone(wait_for_console_line(folder, last, 240), page_console(folder)[-5:])
                self.assertEqual(0, probe("answers", "DlgMain", "10000", timeout=60).returncode,
                                 "the main window did not answer")
                self.assertTrue(dialogs_stand(), "not one about and one feedback dialog")
                self.assertLessEqual(most_loading[0], 1)
                self.assertTrue(close_main_window(), "no window of class DlgMain titled Tarvo控制台")
                self.assertEqual(0, console.wait(timeout=60))


if __name__ == "__main__":
    unittest.main()
