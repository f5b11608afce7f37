"""The console under Wine with a dashboard whose every answer brings two more page calls, each
carrying a quarter of a million characters: the answers, the calls refused past the queue's bound
and answered at once, and the calls they bring would grow without end. Bounded the whole way (the
browser layer's messages and scripts, the calls waiting for the main thread, the queue, the echoed
task id), the console's memory stays within a stated bound while the page floods it, its main
window answers throughout, the refusals are logged, and it closes when asked."""
import glob
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from console_page_test import CALLBACK_MARK, page_console, wait_for_console_line  # noqa: E402
from console_run import PROBE, close_main_window, install, running_console, type_sign_in  # noqa: E402
from demo_peers import DemoWebService  # noqa: E402
import web_service_demo  # noqa: E402

WM_MAIN_SHOW_DASHBOARD = 1232
# Every answer the page gets, its own system information's included, brings two calls.
FLOOD_SCRIPT = """
var pad = new Array(256 * 1024 + 1).join("x"), answers = 0;
function flood() {
  for (var i = 0; i < 2; i++) {
    DADariduDiro.MatrixCommunicateAsyn("FrameCommand", JSON.stringify({"opt": "RequestSysInfo", "taskId": "flood", "pad": pad}));
  }
}
JsHandleCallback = function (text) {
  if (++answers % 500 == 0) { console.log("flood answers " + answers); }
  flood();
};
"""
FLOOD_MARK = b'"flood answers 1000"'
# The bounds on the way hold 36 MB (8 MB of messages each way in the browser layer, 8 MB of calls
# waiting for the main thread, 4 MB queued, the layer's 8 MB of records); a call is also copied in
# every thread it passes, and the heap keeps the blocks freed for reuse. Measured: 110 to 160 MB above
# the start, level over a minute of flood; unbounded, the flood took 800 MB before its 1000th answer.
GROWTH_BOUND = 256 * 1024 * 1024
FLOOD_SECONDS = 20
SAMPLE_SECONDS = 0.25
ANSWER_CHECK_SECONDS = 5


def resident_bytes(pid):
    """The resident memory of the process, as Linux counts it: Wine runs the console in the
    process it was started as."""
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmRSS")


def command_line(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
        return cmdline.read()


def main_window_answers():
    answered = subprocess.run([peerkit.WINE64, PROBE, "answers", "DlgMain", "5000"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=60)
    return answered.returncode == 0


def console_log(folder):
    """The console's own log of the day."""
    text = b""
    for path in glob.glob(os.path.join(folder, "log", "*.log")):
        with open(path, "rb") as log:
            text += log.read()
    return text.decode("gbk", "replace")


def debug_log(folder):
    try:
        with open(os.path.join(folder, "debug.log"), "rb") as log:
            return log.read().decode("utf-8", "replace")
    except FileNotFoundError:
        return ""


class PageFloodTest(unittest.TestCase):
    def test_a_page_whose_answers_bring_more_calls_leaves_the_console_bounded_and_answering(self):
        folder = install("page-flood")
        with DemoWebService(folder, lifetime=240) as service:
            service.write_settings(folder, "StatisticsHost=127.0.0.1\n")
            with running_console(folder, "LogCancel") as console:
                self.assertTrue(type_sign_in(web_service_demo.PASSWORD_ACCOUNT, web_service_demo.PASSWORD))
                self.assertIsNotNone(wait_for_console_line(folder, CALLBACK_MARK), page_console(folder))
                self.assertIn(b"TesselMgr.exe", command_line(console.pid))
                before = resident_bytes(console.pid)

                service.control({"op": "page_script", "script": FLOOD_SCRIPT})
                shown = subprocess.run([peerkit.WINE64, PROBE, "postclass", "DlgMain", str(WM_MAIN_SHOW_DASHBOARD),
                                        "30000"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
                self.assertIn(b"found", shown.stdout)
                self.assertIsNotNone(wait_for_console_line(folder, FLOOD_MARK), page_console(folder))
                peak = before
                start = time.monotonic()
                next_check = start
                while time.monotonic() < start + FLOOD_SECONDS and peak - before <= GROWTH_BOUND:
                    if time.monotonic() >= next_check:
                        self.assertTrue(main_window_answers(), "the main window did not answer during the flood")
                        next_check += ANSWER_CHECK_SECONDS
                    peak = max(peak, resident_bytes(console.pid))
                    time.sleep(SAMPLE_SECONDS)
                figures = f"{before >> 20} MB before the flood, {peak >> 20} MB at its peak"
                print(figures)
                self.assertLessEqual(peak - before, GROWTH_BOUND, figures)
                self.assertIn("is at its bound", debug_log(folder))
                self.assertIn("refused since the last report", console_log(folder))

                self.assertTrue(close_main_window(), "no window of class DlgMain titled Tarvo控制台")
                self.assertEqual(0, console.wait(timeout=60))


if __name__ == "__main__":
    unittest.main()
