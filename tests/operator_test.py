"""The console as an operator uses it: TesselMgr.exe (with KQCEF2.dll, libcef.dll and scansign.dll)
under Wine against the demo's stand-ins (demo_peers.py, as scripts/demo.sh starts them), driven from
outside through ConsoleProbe: typing a sign-in, clicking the window's buttons and list, answering
the update question. What counts is what the operator and the peers see: the service's requests,
the gate's and agents' datagrams, the page's console lines in debug.log, the remote tool's command
line, the files of the installation and the processes that run.

The service's pages run a script of the test's at load, standing in for the operator's clicks in
the page: it issues the page commands and writes what the console hands back to the page's
console.
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
import demo_peers  # noqa: E402
import web_service  # noqa: E402
import web_service_demo  # noqa: E402
from console_lifecycle_test import (REMEMBERED, REMOTE_TOOL_FILES, announce_no_update, read_log,  # noqa: E402
                                    service_control)
from console_page_test import CALLBACK_MARK, logged_text, page_console, wait_for_console_line  # noqa: E402
from console_run import (PROBE, WM_LOGIN_ABORT, KeptSettings, close_main_window, install, start_console,  # noqa: E402
                         type_sign_in)

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(HERE, "peers", "demo_peers.py")
SCANSIGN = os.path.join(peerkit.BINARY_DIR, "qrsignin", "scansign.dll")
REMOTE_TOOL = os.path.join(peerkit.BINARY_DIR, "tests", "RemoteToolProbe.exe")
WM_COMMAND = 0x111
IDYES = 6
UPDATE_CAPTION = " Tarvo更新提示"
# Client points of the skins: the "more" button at the foot of the main window's left column, the
# first row of its list column, and "切换账号" in the account pop-up.
MORE_BUTTON = ("30", "-32")
FIRST_LIST_ROW = ("185", "119")
SWITCH_ACCOUNT = ("80", "81")
SINGLE_NETBAR_MARK = b'"single netbar '
# At load the dashboard presses two of its buttons, a server's remote view and its performance view;
# every page notes the netbar its address names (the page itself logs the console's answers).
PAGE_SCRIPT = """
if (page == "Dashboard" && typeof DADariduDiro !== "undefined") {
  serverRemote("TightVnc", 0);
  performance(true);
}
if (address.indexOf("&gid=") >= 0) {
  console.log("single netbar " + address.split("&gid=")[1].split("&")[0].split("#")[0]);
}
"""
# At load the dashboard presses only its server's remote button; the service answers the remote code
# and the history report at close late.
REMOTE_BUTTON_SCRIPT = """
if (page == "Dashboard" && typeof DADariduDiro !== "undefined") {
  serverRemote("TightVnc", 0);
}
"""
SLOW_REMOTE_CODE = dict(web_service.DEFAULT_ANSWERS["clientapi/server/remote"], delay=4)
SLOW_REPORT = {"json": {"status": 200}, "delay": 4}


def probe(*args, timeout=60):
    """Runs ConsoleProbe; True when it did what it was asked."""
    return subprocess.run([peerkit.WINE64, PROBE, *args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=timeout).returncode == 0


def of_this_build(programs):
    """Those of the programs that run from this build's folders: another test run on the machine
    has consoles and viewers of its own, which are not this test's to end."""
    build = os.path.realpath(peerkit.BINARY_DIR).lower()
    return {pid: words for pid, words in programs.items()
            if build in words[0].replace("\\", "/").lower()}


def consoles():
    """The running consoles of this build under Wine, by process id: their command lines' words
    (path first)."""
    return of_this_build(peerkit.running_windows_programs("TesselMgr.exe"))


def tools_running():
    """The stand-in viewers of this build running under Wine, by process id."""
    return of_this_build(peerkit.running_windows_programs("tvnviewer.exe"))


def end_processes(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def callbacks(folder):
    """What the console handed to the page's JsHandleCallback so far, parsed."""
    return [json.loads(logged_text(line, CALLBACK_MARK)) for line in page_console(folder) if CALLBACK_MARK in line]


def read_lines(path):
    try:
        with open(path, encoding="utf-8") as lines:
            return [line.rstrip("\n") for line in lines]
    except FileNotFoundError:
        return []


class Demo:
    """demo_peers.py serving the installation in folder, as scripts/demo.sh starts it; what it
    received is kept in folder/peer."""

    def __init__(self, folder):
        self.folder = folder
        self.url = None
        self.process = None

    def __enter__(self):
        with open(os.path.join(self.folder, "demo.out"), "wb") as out:
            self.process = subprocess.Popen([sys.executable, DEMO, "--folder", self.folder, "--lifetime", "300"],
                                            stdout=out, stderr=subprocess.STDOUT)
        settings = os.path.join(self.folder, "settings.ini")
        if not peerkit.wait_until(lambda: os.path.exists(settings) or self.process.poll() is not None, 30) \
                or not os.path.exists(settings):
            self.__exit__()
            with open(os.path.join(self.folder, "demo.out"), encoding="utf-8", errors="replace") as shown:
                raise RuntimeError("the demo did not start: " + shown.read())
        with open(settings, encoding="ascii") as ini:
            self.url = next(line.split("=", 1)[1].strip() for line in ini if line.startswith("WebServiceUrl="))
        return self

    def __exit__(self, *exc):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
        return False

    def control(self, command):
        return service_control(self, self.folder, command)

    def requests(self, path):
        return [entry["json"] for entry in self.control({"op": "requests", "path": path})["requests"]]

    def records(self, name):
        return [json.loads(line) for line in read_lines(os.path.join(self.folder, "peer", name))]


class OperatorTest(unittest.TestCase):
    def setUp(self):
        # A typed sign-in may be remembered in the settings store; it is put back afterwards.
        self.enterContext(KeptSettings(REMEMBERED))
        self.started = set(consoles())
        self.addCleanup(self.end_consoles)

    def install(self, name):
        folder = install(name, [SCANSIGN])
        shutil.copy2(REMOTE_TOOL, os.path.join(folder, "tvnviewer.exe"))
        return folder

    def end_consoles(self):
        """Ends what the test started and left running (by process id)."""
        end_processes(set(consoles()) - self.started)

    def sign_in(self, demo):
        self.assertTrue(type_sign_in(web_service_demo.PASSWORD_ACCOUNT, web_service_demo.PASSWORD),
                        "no sign-in dialog to type into")
        self.assertTrue(peerkit.wait_until(lambda: demo.requests("clientapi/showallgroup")), "the list was not fetched")

    def restarted_console(self, word):
        """Waits for a console the test did not start itself, started with word; returns its id."""
        def new_one():
            return [pid for pid, args in consoles().items() if pid not in self.started and args[1:2] == [word]]
        peerkit.wait_until(new_one)
        found = new_one()
        self.assertTrue(found, f"no console started with {word}: {consoles()}")
        return found[0]

    def end_signed_out_console(self, pid):
        """Gives up the sign-in dialog of the console pid and waits for it to end."""
        self.assertTrue(probe("post", str(WM_LOGIN_ABORT), "30000"), "the restarted console shows no sign-in dialog")
        self.assertTrue(peerkit.wait_until(lambda: pid not in consoles()), "the restarted console did not end")

    def test_signed_in_session_from_page_commands_to_exit(self):
        folder = self.install("operator-session")
        for leftover in REMOTE_TOOL_FILES:
            os.makedirs(os.path.dirname(os.path.join(folder, leftover)), exist_ok=True)
            with open(os.path.join(folder, leftover), "w") as out:
                out.write("x")
        with Demo(folder) as demo:
            announce_no_update(demo, folder)
            demo.control({"op": "page_script", "script": PAGE_SCRIPT})
            console = start_console(folder, "LogCancel")
            self.sign_in(demo)
            self.check_signed_in_as_typed(demo)
            self.check_remote_view(demo, folder)
            self.check_performance_view(demo, folder)
            self.check_search_opens_a_netbar(folder)
            self.assertTrue(close_main_window(), "no main window to close")
            self.assertEqual(0, console.wait(timeout=60))
            self.assertEqual(1, len(demo.requests("clientapi/logout")))
            reported = [json.loads(text)["gid_list"] for text in demo.requests("clientapi/setuselog")]
            self.assertEqual(1, len(reported))
            self.assertIn("1002", reported[0].split("-"), "the netbar opened from the search is not in the history")
        for leftover in REMOTE_TOOL_FILES:
            self.assertFalse(os.path.exists(os.path.join(folder, leftover)), leftover)

    def check_signed_in_as_typed(self, demo):
        sign_ins = [json.loads(text) for text in demo.requests("clientapi/singlelogin")]
        self.assertEqual([web_service_demo.PASSWORD_ACCOUNT], [request["user_phone"] for request in sign_ins])

    def check_remote_view(self, demo, folder):
        def answered():
            return [answer for answer in callbacks(folder) if answer.get("pars", {}).get("status") == "success"]
        self.assertTrue(peerkit.wait_until(answered), f"the page got no launch answer: {page_console(folder)[-4:]}")
        self.assertEqual("1001", answered()[0]["pars"]["data"]["gid"])
        # The answer comes once the tool started; the tool notes its start a moment later.
        record = os.path.join(folder, "tvnviewer.exe.starts")
        peerkit.wait_until(lambda: read_lines(record))
        starts = read_lines(record)
        self.assertEqual(1, len(starts), starts)
        self.assertIn(" -host=127.0.0.1 ", starts[0])
        self.assertIn('"ServerCode":"SRV-1001"', " ".join(record["text"] for record in demo.records("agents.jsonl")
                                                        if record.get("gid") == "1001"))

    def check_performance_view(self, demo, folder):
        def charts():
            return [answer["pars"] for answer in callbacks(folder) if answer.get("fn") == "clientRenderChart"]
        self.assertTrue(peerkit.wait_until(charts),
                        f"no performance figures reached the page: {page_console(folder)[-4:]}")
        for series in ("C", "M"):
            figures = [int(figure) for figure in charts()[0][series].split("|")]
            self.assertEqual(30, len(figures))
            self.assertTrue(all(5 <= figure <= 95 for figure in figures), figures)
        views = [record for record in demo.records("gate.jsonl") if record.get("type") == 259]
        self.assertTrue(views)
        self.assertEqual({"SRV-1001"}, {record["code"] for record in views})

    def check_search_opens_a_netbar(self, folder):
        self.assertTrue(probe("settext", "DlgMain", "极速", "10000"), "no search box")
        # The search ran inside the edit's text change, which settext sends; the window lays out
        # the search's rows before it takes the press.
        self.assertTrue(probe("click", "Tarvo控制台", *FIRST_LIST_ROW, "10000", "DlgMain"))
        opened = wait_for_console_line(folder, SINGLE_NETBAR_MARK, timeout=30)
        self.assertIsNotNone(opened, "the search's row opened no netbar page")
        self.assertEqual(b"1002", opened.split(SINGLE_NETBAR_MARK, 1)[1].rstrip(b'"'))

    def test_closing_right_after_the_remote_button_leaves_no_tool_running(self):
        """The dashboard presses its remote button and the operator closes the window while the
        launch waits for the server's remote code. The launch may still start its tool, but the
        console's exit ends it: no remote tool outlives the console. The service answers the remote
        code and the history report at close late, so the exit is still under way when the tool
        starts."""
        folder = self.install("operator-close")
        self.addCleanup(lambda: end_processes(tools_running()))
        with Demo(folder) as demo:
            announce_no_update(demo, folder)
            demo.control({"op": "page_script", "script": REMOTE_BUTTON_SCRIPT})
            demo.control({"op": "script", "path": "clientapi/server/remote", "answer": SLOW_REMOTE_CODE})
            demo.control({"op": "script", "path": "clientapi/setuselog", "answer": SLOW_REPORT})
            # The tool keeps its window until it is ended, as an operator's would.
            with mock.patch.dict(os.environ, {"TARVO_PROBE_WINDOW": "1"}):
                console = start_console(folder, "LogCancel")
            self.sign_in(demo)
            self.assertTrue(peerkit.wait_until(lambda: demo.requests("clientapi/server/remote")),
                            "the page's remote button started no launch")
            self.assertTrue(close_main_window(), "no main window to close")
            self.assertEqual(0, console.wait(timeout=60))
            self.assertTrue(peerkit.wait_until(lambda: not tools_running(), timeout=5),
                            f"a remote tool outlived the console: {tools_running()}")
        # The launch under way was waited for: its tool started before the exit, which ended it.
        log = read_log(folder)
        started, ended = log.find(b"\\tvnviewer.exe]"), log.find("Tarvo控制台 退出".encode("gbk"))
        self.assertTrue(0 <= started < ended, log[-800:].decode("gbk", "replace"))

    def test_switching_account_restarts_the_console_without_auto_sign_in(self):
        folder = self.install("operator-switch")
        with Demo(folder) as demo:
            announce_no_update(demo, folder)
            first = start_console(folder)
            self.sign_in(demo)
            self.assertTrue(probe("click", "Tarvo控制台", *MORE_BUTTON, "30000", "DlgMain"), "no main window")
            self.assertTrue(probe("click", "用户信息", *SWITCH_ACCOUNT, "10000"), "no account pop-up")
            self.assertEqual(0, first.wait(timeout=60))
            self.assertEqual(1, len(demo.requests("clientapi/logout")))
            self.end_signed_out_console(self.restarted_console("LogCancel"))
            self.assertEqual(1, len(demo.requests("clientapi/singlelogin")))

    def test_accepted_self_update_replaces_files_and_restarts(self):
        folder = self.install("operator-update")
        notes = os.path.join(folder, demo_peers.UPDATE_FILE)
        with open(notes, "w", encoding="ascii") as old:
            old.write("notes of the installed version\r\n")
        with Demo(folder) as demo:
            first = start_console(folder, "LogCancel")
            self.sign_in(demo)
            self.assertTrue(probe("posttitle", UPDATE_CAPTION, str(WM_COMMAND), "60000", str(IDYES)),
                            "no update question")
            self.assertEqual(0, first.wait(timeout=60))
            self.end_signed_out_console(self.restarted_console("update_restart"))
            self.assertIn("GET /TesselMgr.zip 200", read_lines(os.path.join(folder, "peer", "update-server.log")))
        with open(notes, "rb") as installed:
            self.assertEqual(demo_peers.self_update_package_text(), installed.read())
        self.assertEqual([], os.listdir(os.path.join(folder, "update")))


if __name__ == "__main__":
    unittest.main()
