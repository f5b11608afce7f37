"""Page commands made by a real page: a signed-in console loads the stand-in web service's page,
whose script calls DADariduDiro.MatrixCommunicateAsyn for the page calls the test gave that page
load; the page's JsHandleCallback logs every answer to the browser engine's debug.log. The stand-in
statistics server, agents and viewer (RemoteToolProbe as tvnviewer.exe) see what the commands did.

One console run in four page loads: the dashboard makes the table of calls below and then asks
for a netbar's page with a server code; that page asks for another netbar's page without one; once
the statistics records are in, the dashboard opened again (as the refresh button does) closes the
console."""
import json
import os
import re
import shutil
import subprocess
import sys
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from console_page_test import CALLBACK_MARK, logged_text  # noqa: E402
from console_run import PROBE, install, start_console, type_sign_in  # noqa: E402
from demo_peers import DEMO_KEY, DemoWebService  # noqa: E402
import web_service_demo  # noqa: E402

PEERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers")
TOOL_PROBE = os.path.join(peerkit.BINARY_DIR, "tests", "RemoteToolProbe.exe")
LIFETIME = 300
VERSION = "2.1.8.8"
OK, FAILED = "操作成功", "操作失败"
WM_MAIN_SHOW_DASHBOARD = 1232
ADDRESS_MARK = b'"address '

HOSTILE = 'q"uo\'te \\back\\slash\\ \n\r\t\x01\x1f\x7f 网吧 </script> &amp; %41 {"x":1}'
LONG = "星" * 2500 + "n" * 3000


def frame(opt, task="t", **members):
    request = {"opt": opt, "taskId": task} if task is not None else {"opt": opt}
    request.update(members)
    return ["FrameCommand", json.dumps(request, ensure_ascii=False)]


def remote_answer(launched, gid, name, info):
    """An answer of the remote commands, parsed with its member order kept."""
    logo = [("gid", gid), ("netBarName", name), ("info", info)]
    return [("fn", "callRemoteSuccess"), ("pars", [("status", "success" if launched else "fail"),
                                                   ("message", OK if launched else FAILED),
                                                   ("data", [("gid", gid), ("logoData", logo)])])]


def sysinfo_answer(task):
    """The system information answer, given the console's own values."""
    return lambda own: [("pars", [("sys", own["sys"]), ("mac", own["mac"]), ("ver", VERSION),
                                  ("pcname", own["pcname"])]), ("taskId", task)]


def logo(name, info):
    return {"netBarName": name, "info": info}


def server(gid, **members):
    return frame("callkqvnc", param={"gid": gid, "type": 1, "remote_type": "TightVnc", **members})


def client(**members):
    return frame("callclientkqvnc", param={"remote_type": "TightVnc", "ip": "127.0.0.1", "server_code": "S-CL",
                                           **members})


# (what, page call, the answer the page gets or None)
DASHBOARD_CALLS = [
    ("system information", frame("RequestSysInfo", "sys-1"), sysinfo_answer("sys-1")),
    ("hostile task id", frame("RequestSysInfo", HOSTILE), sysinfo_answer(HOSTILE)),
    ("long task id", frame("RequestSysInfo", LONG), sysinfo_answer(LONG)),
    ("no task id", frame("RequestSysInfo", None), None),
    ("task id a number", frame("RequestSysInfo", 7), None),
    ("command name in other case", frame("requestsysinfo", "lower-opt"), None),
    ("unknown command", frame("NoSuchCommand", HOSTILE), None),
    ("request name in other case", ["framecommand", frame("RequestSysInfo", "lower-req")[1]], None),
    ("other request name", ["Whatever", frame("RequestSysInfo", "other-req")[1]], None),
    ("not JSON", ["FrameCommand", '{"opt":"RequestSysInfo","taskId":"broken"'], None),
    ("JSON array", ["FrameCommand", '["RequestSysInfo","array"]'], None),
    ("command name not text", frame(["RequestSysInfo"], "opt-array"), None),
    ("server remote without param", frame("callkqvnc"), remote_answer(False, "", "", " " + FAILED)),
    ("server remote gid a number, hostile logo",
     frame("callkqvnc", param={"gid": 1001, "type": 1, "remote_type": "TightVnc", "pcname": "kq-gid-number",
                               "logoData": logo(HOSTILE, LONG)}),
     remote_answer(False, "", HOSTILE, LONG + " " + FAILED)),
    ("server remote type text", server("kq-type-text", type="1", pcname="kq-type-text", logoData=logo("T", "I")),
     remote_answer(False, "", "T", "I " + FAILED)),
    ("server remote logo members of other types",
     frame("callkqvnc", param={"gid": "kq-logo", "type": 1, "remote_type": 3, "pcname": "kq-logo",
                               "logoData": {"netBarName": 12, "info": True}}),
     remote_answer(False, "", "", " " + FAILED)),
    ("server remote unknown tool",
     server("kq-vnc", remote_type="vnc", server_code="S-V", pcname="kq-vnc", logoData=logo("V", "VI")),
     remote_answer(False, "kq-vnc", "V", "VI " + FAILED)),
    ("server remote code copied", server("kq-copy", server_code="S-C", copy=1, logoData=logo("C", "CI")), None),
    ("server remote launched",
     server("kq-ok", server_code="S-OK", server_ip="127.0.0.1", pcname="一号", logoData=logo("星际网咖", "服务器")),
     remote_answer(True, "kq-ok", "星际网咖", "服务器 ")),
    ("client remote without param", frame("callclientkqvnc"), None),
    ("client remote without ip",
     frame("callclientkqvnc", param={"gid": "cl-noip", "remote_type": "TightVnc", "server_code": "S",
                                     "logoData": logo("N", "NI")}), None),
    ("client remote without logo", client(gid="cl-nologo", pcname="cl-nologo"), None),
    ("client remote without gid", client(gid="", pcname="cl-fail", logoData=logo("F", "FI")),
     remote_answer(False, "", "F", "FI cl-fail")),
    ("client remote launched",
     client(gid="silent", mac="00-11-22-33-44-55", pcname="一号机", viewonly=1, logoData=logo(HOSTILE, "客户机")),
     remote_answer(True, "silent", HOSTILE, "客户机 一号机")),
    ("statistics record", frame("DataStatistics", param="mq=tarvo_page&data=trv_case=stat-ok&name=一 号&x=%41"), None),
    ("statistics record with a bad name", frame("DataStatistics", param="mq=tarvo_page&data=trv_case=stat-bad&a b=1"),
     None),
    ("statistics record not text", frame("DataStatistics", param={"mq": "tarvo_page"}), None),
    ("performance view", frame("NotifyPerformanceData", param={"server_code": "S-P"}), None),
    ("new netbar name", frame("NavigationNewNetbar", param={"gid": "1001", "netBarName": HOSTILE}), None),
    ("pending counters", frame("RefreshPendingNum"), None),
]
# What each remote command queued for the statistics server, by its pcname (the gid is empty when
# the command stopped early): the members of the record that tell what happened.
REMOTE_RECORDS = {
    "": {"trv_gid": "", "terminal": "1", "result": "0", "operation": "1"},
    "kq-gid-number": {"trv_gid": "", "terminal": "1", "remotetype": "TightVnc", "result": "0"},
    "kq-type-text": {"trv_gid": "", "terminal": "1", "result": "0"},
    "kq-logo": {"trv_gid": "", "terminal": "1", "remotetype": "", "result": "0"},
    "kq-vnc": {"trv_gid": "kq-vnc", "terminal": "1", "remotetype": "vnc", "result": "0", "servercode": "S-V",
               "operation": "1"},
    "%E4%B8%80%E5%8F%B7": {"trv_gid": "kq-ok", "mac": "", "terminal": "1", "remotetype": "TightVnc",
                           "ver": VERSION, "result": "1", "servercode": "S-OK", "operation": "1"},
    "cl-nologo": {"trv_gid": "cl-nologo", "terminal": "2", "remotetype": "TightVnc", "result": "1"},
    "cl-fail": {"trv_gid": "", "terminal": "2", "remotetype": "TightVnc", "result": "0"},
    "%E4%B8%80%E5%8F%B7%E6%9C%BA": {"trv_gid": "silent", "mac": "00-11-22-33-44-55", "terminal": "2",
                                    "remotetype": "TightVnc", "ver": VERSION, "result": "1", "servercode": "",
                                    "operation": "1"},
}
COPY_RECORD = {"trv_gid": "kq-copy", "result": "1", "operation": "0"}
PAGE_RECORD = "opt=put&mq=tarvo_page&data=trv_case=stat-ok&name=%E4%B8%80%20%E5%8F%B7&x=%41"
# The viewer's arguments: the server straight at the agent that answered, the client without
# logo straight, the silent client through the relay, view only.
VIEWER_ARGUMENTS = [
    "-host=127.0.0.1 -password=SrvPass#01 -scale=auto -showwallpaper=yes -user8bit=no",
    "-host=127.0.0.1 -password=CliPass77 -scale=auto -showwallpaper=yes -user8bit=no",
    "-host=127.0.0.8:12590 -password=CliPass77 -machinecode=CliMachine -scale=auto -viewonly=yes",
]


def ordered(text):
    return json.loads(text, object_pairs_hook=list)


class PageConsole:
    """What the pages wrote to their console, read from debug.log held open from the moment it
    appears: the console deletes the file when it ends."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "debug.log")
        self.file = None
        self.data = b""

    def lines(self):
        if self.file is None and not self.data:
            try:
                self.file = open(self.path, "rb")
            except FileNotFoundError:
                return []
        if self.file:
            self.data += self.file.read()
        return [line for line in self.data.splitlines() if b":INFO:CONSOLE(" in line]

    def logged(self, mark):
        return [logged_text(line, mark) for line in self.lines() if mark in line]

    def callbacks(self):
        """The texts the console sent to the pages' JsHandleCallback, in order."""
        return self.logged(CALLBACK_MARK)

    def addresses(self):
        """The addresses of the pages loaded (the web token masked by the page)."""
        return self.logged(ADDRESS_MARK)

    def tasks(self):
        """The task ids of the answers that carry one."""
        return [task_of(text) for text in self.callbacks()]

    def close(self):
        """Keeps what was read so far."""
        if self.file:
            self.data += self.file.read()
            self.file.close()
            self.file = None


def follow(page, console, done, timeout):
    """Reads the page console until done() or the console ends; done()."""
    deadline = time.monotonic() + timeout
    while not done() and console.poll() is None and time.monotonic() < deadline:
        page.lines()
        time.sleep(0.05)
    page.lines()
    return done()


def well_formed(text):
    """The parsed answer, None when it is not JSON."""
    try:
        return json.loads(text)
    except ValueError:
        return None


def task_of(text):
    answer = well_formed(text)
    return answer.get("taskId") if isinstance(answer, dict) else None


def statistics_records():
    with urllib.request.urlopen("http://127.0.0.1:8888/__records", timeout=10) as answer:
        return answer.read().decode("latin-1").splitlines()


def record_members(record):
    """The members of a remote usage record ("opt=put&mq=tarvo_remote&data=trv_gid=..&..")."""
    data = record.split("&data=", 1)[1]
    return dict(member.split("=", 1) for member in data.split("&"))


def command_records():
    """The records the page commands queued (remote usage and the page's own)."""
    return [record for record in statistics_records() if re.search(r"&mq=tarvo_(remote|page)&", record)]


def remote_records():
    return [record_members(record) for record in statistics_records() if "mq=tarvo_remote&" in record]


def requests(service, path):
    return json.loads(service.control({"op": "requests", "path": path}))["requests"]


def viewer_arguments(folder):
    """The arguments of every start of the stand-in viewer (after its own quoted path)."""
    try:
        with open(os.path.join(folder, "tvnviewer.exe.starts"), encoding="utf-8") as starts:
            return [re.sub(r'^("[^"]*"|\S+)\s*', "", line.rstrip("\n")) for line in starts]
    except FileNotFoundError:
        return []


class PageCommandsThroughThePageTest(unittest.TestCase):
    def test_commands_a_page_makes(self):
        folder = install("page-commands-console")
        shutil.copy2(TOOL_PROBE, os.path.join(folder, "tvnviewer.exe"))
        agent_args = ["--key", DEMO_KEY]
        with DemoWebService(folder, lifetime=LIFETIME) as service, \
                peerkit.Peer(os.path.join(PEERS, "statistics_server.py"), port=8888, lifetime=LIFETIME), \
                peerkit.Peer(os.path.join(PEERS, "agent_peer.py"), agent_args, port=13001, udp=True,
                             lifetime=LIFETIME):
            service.write_settings(folder, "StatisticsHost=127.0.0.1\nRelayIp=127.0.0.8\n")
            self.give_pages(service)
            page = PageConsole(folder)
            console = start_console(folder, "LogCancel")
            try:
                self.assertTrue(type_sign_in(web_service_demo.PASSWORD_ACCOUNT, web_service_demo.PASSWORD))
                self.assertTrue(follow(page, console, lambda: "end-netbar-2001" in page.tasks(), 150),
                                "the pages' calls were not all answered: " + repr(page.callbacks()))
                # The statistics sender delivers one record every 3 s.
                self.assertTrue(peerkit.wait_until(lambda: len(command_records()) >= len(REMOTE_RECORDS) + 2, 90),
                                statistics_records())
                self.close_from_the_dashboard(service, console, page)
            finally:
                page.close()
                if console.poll() is None:
                    console.kill()
            self.check_answers(page.callbacks())
            self.check_navigation(page)
            self.check_records_and_launches(folder)
            self.check_refreshes(service)
            self.check_history_report(service)

    def close_from_the_dashboard(self, service, console, page):
        """The dashboard, opened again as the refresh button does, closes the console."""
        service.control({"op": "page_calls", "match": "web_token=", "calls": [
            frame("RequestSysInfo", "end-last"), ["FrameCommandClose", "{}"]]})
        shown = subprocess.run([peerkit.WINE64, PROBE, "postclass", "DlgMain", str(WM_MAIN_SHOW_DASHBOARD), "30000"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
        self.assertIn(b"found", shown.stdout)
        self.assertTrue(follow(page, console, lambda: console.poll() is not None, 60),
                        "the dashboard did not close the console: " + repr(page.callbacks()[-3:]))
        self.assertEqual(0, console.returncode)
        self.assertEqual("end-last", page.tasks()[-1])

    def give_pages(self, service):
        dashboard = [call for _, call, _ in DASHBOARD_CALLS]
        dashboard += [frame("RequestSysInfo", "end-dashboard"),
                      frame("GotoSingleNetbar", param={"gid": "1002", "server_code": "SRV-9"})]
        # The dashboard's address names no netbar; the netbars' pages come after it.
        service.control({"op": "page_calls", "match": "web_token=", "calls": dashboard})
        service.control({"op": "page_calls", "match": "gid=1002", "calls": [
            frame("RequestSysInfo", "end-netbar-1002"), frame("GotoSingleNetbar", param={"gid": "2001"})]})
        service.control({"op": "page_calls", "match": "gid=2001", "calls": [frame("RequestSysInfo", "end-netbar-2001")]})

    def check_answers(self, texts):
        """The dashboard's answers in the order of its calls, each exactly as expected."""
        own = [ordered(text) for text in texts if task_of(text) == web_service_demo.SYSINFO_TASK]
        self.assertTrue(own, "the page's own system information request got no answer")
        values = dict(own[0][0][1])
        self.assertTrue(values["sys"] and values["pcname"], own[0])
        self.assertRegex(values["mac"], r"^[0-9A-F]{2}(-[0-9A-F]{2}){5}$")
        for text in texts:
            self.assertIsNotNone(well_formed(text), "an answer that is no JSON: " + text[:300])
        got = [ordered(text) for text in texts if task_of(text) != web_service_demo.SYSINFO_TASK]
        expected = [(what, answer) for what, _, answer in DASHBOARD_CALLS if answer is not None]
        expected.append(("end of the dashboard", sysinfo_answer("end-dashboard")))
        self.assertGreaterEqual(len(got), len(expected), "answers missing")
        for (what, answer), received in zip(expected, got):
            self.assertEqual(answer(values) if callable(answer) else answer, received, what)

    def check_records_and_launches(self, folder):
        records = remote_records()
        by_pcname = {record["pcname"]: record for record in records if record["trv_gid"] != "kq-copy"}
        for pcname, members in REMOTE_RECORDS.items():
            self.assertIn(pcname, by_pcname, records)
            self.assertEqual(members, {name: by_pcname[pcname].get(name) for name in members}, pcname)
        copies = [record for record in records if record["trv_gid"] == "kq-copy"]
        self.assertEqual([COPY_RECORD], [{name: record.get(name) for name in COPY_RECORD} for record in copies])
        self.assertEqual(len(REMOTE_RECORDS) + 1, len(records), records)
        pages = [record for record in statistics_records() if "mq=tarvo_page&" in record]
        self.assertEqual([PAGE_RECORD], pages)
        self.assertEqual(VIEWER_ARGUMENTS, viewer_arguments(folder))

    def check_navigation(self, page):
        """The dashboard's last command opens a netbar's page with a server code, that page's one
        without; each page ran its calls to their end."""
        pages = page.addresses()
        self.assertEqual(["Dashboard", "SingleBar", "SingleBar", "Dashboard"], [a.rsplit("#/", 1)[-1] for a in pages])
        base = r"^https://127\.0\.0\.1:\d+/\?web_token=\*"
        self.assertRegex(pages[1], base + "&gid=1002&server_code=SRV-9#/SingleBar$")
        self.assertRegex(pages[2], base + "&gid=2001#/SingleBar$")
        ends = [task for task in page.tasks() if task and task.startswith("end-")]
        self.assertEqual(["end-dashboard", "end-netbar-1002", "end-netbar-2001", "end-last"], ends)

    def check_refreshes(self, service):
        """Every refresh of the data fetches the groups and then the counters; the counters
        command fetches the counters alone, and each netbar page asked for refreshes the data."""
        groups = requests(service, "clientapi/showallgroup")
        # At sign-in, for each of the two netbar pages and for the dashboard opened again.
        self.assertEqual(4, len(groups), "a netbar page asked for did not refresh the data")
        for path in ("clientapi/log/num", "clientapi/geteventnum"):
            self.assertEqual(len(groups) + 1, len(requests(service, path)), path)

    def check_history_report(self, service):
        """Both netbar pages the commands opened joined the history the console reported at its
        end, after the one visit it loaded (2001 moved to the newest end)."""
        reports = [json.loads(request["json"])["gid_list"] for request in requests(service, "clientapi/setuselog")]
        self.assertEqual(["1001-1002-2001-"], reports)


if __name__ == "__main__":
    unittest.main()
