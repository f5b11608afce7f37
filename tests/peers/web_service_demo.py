"""Demo accounts and netbar groups for the stand-in web service (web_service.py --demo).

A newcomer signs in with one of these on 127.0.0.1; nothing here is a real account.
  13800000000 / Demo@2026   signs in by password
  13900000000 / Demo@2026   the service asks for an SMS code; the code is 123456
  QR sign-in                the QR page counts as scanned after a few seconds (qr_pages.py) and
                            sends the QR window on to the portal with a demo token
Any QR token is accepted. Other accounts or passwords are refused.
The data paths answer with groups holding online, offline and abnormal netbars, pending counters
and a browsing history; GET / serves the dashboard, pending-list and single-netbar page, which asks
the console for its system information and shows what the console answers it.
"""
import json

PASSWORD = "Demo@2026"
PASSWORD_ACCOUNT = "13800000000"
CODE_ACCOUNT = "13900000000"
SMS_CODE = "123456"

GROUPS = {
    "default_group": [
        {"group_name": "城东网吧", "group_id": 1, "netbar_list": [
            {"netbar_name": "星际网咖", "gid": 1001, "online_status": True},
            {"netbar_name": "极速网吧", "gid": 1002, "online_status": True},
            {"netbar_name": "蓝海网咖", "gid": 1003, "online_status": False}]},
        {"group_name": "城西网吧", "group_id": 2, "netbar_list": [
            {"netbar_name": "光速电竞", "gid": 2001, "online_status": True},
            {"netbar_name": "飞跃网吧", "gid": 2002, "online_status": False}]},
    ],
    "mine_group": [
        {"group_name": "我的收藏", "group_id": 9, "netbar_list": [
            {"netbar_name": "星际网咖", "gid": 1001}]},
    ],
}
# One online and one offline netbar of the groups are abnormal; the counters and the history name
# netbars of the groups too.
ABNORMAL_GIDS = ["1002", "2002"]
PENDING = {"log_num": 4, "event_all": 7, "event_red": 2}
HISTORY = "2001-1001-"

DATA_ANSWERS = {
    "clientapi/showallgroup": {"status": 200, "data": GROUPS},
    "clientapi/geteventnetbar": {"status": 200, "data": [{"gid": gid} for gid in ABNORMAL_GIDS]},
    "clientapi/log/num": {"status": 200, "data": {"num": PENDING["log_num"]}},
    "clientapi/geteventnum": {"status": 200, "data": {"all": PENDING["event_all"], "red": PENDING["event_red"]}},
    "clientapi/getuselog": {"status": 200, "data": {"gid_list": HISTORY}},
    "clientapi/setuselog": {"status": 200},
    "clientapi/checkwebtoken": {"status": 200},
}

# The service's pages: one small page that shows the part its address names (#/Dashboard,
# #/PendingList, #/SingleBar), calls the console's two page objects and shows (and logs) every
# answer the console sends back to its JsHandleCallback. A test may give a page load its own page
# calls: [szReq, szJson] pairs, made in order after the page's own.
PAGE_HTML = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Tarvo</title></head>
<body style="font-family:sans-serif;margin:0">
<div style="height:25px;background:#2d6cdf;color:#fff;padding:4px 10px">Tarvo</div>
<h2 id="page"></h2><pre id="answer"></pre><pre id="callback"></pre>
<p id="netbar"></p>
<button onclick="serverRemote('TightVnc', 0)">远程服务器 (TightVNC)</button>
<button onclick="serverRemote('3389', 0)">远程桌面 (3389)</button>
<button onclick="serverRemote('TightVnc', 1)">复制远程码</button>
<button onclick="clientRemote('TightVnc')">客户机远程 (TightVNC)</button>
<button onclick="clientRemote('Vorpa')">客户机远程 (Vorpa)</button>
<button onclick="performance(true)">查看服务器性能</button>
<button onclick="performance(false)">停止查看性能</button>
<script>
var address = document.URL;
var page = address.indexOf("#/") >= 0 ? address.substring(address.indexOf("#/") + 2) : "Dashboard";
function show(id, text) {
  if (document.getElementById) { document.getElementById(id).textContent = text; }
}
function JsHandleCallback(text) {
  show("callback", text);
  console.log("JsHandleCallback " + encodeURIComponent(text));
}
show("page", page);
// The buttons act on the netbar the address names, or the first one of the list.
var gid = address.indexOf("gid=") >= 0 ? address.split("gid=")[1].split("&")[0].split("#")[0] : "1001";
show("netbar", "网吧 " + gid + " 的服务器 SRV-" + gid);
function frameCommand(opt, param) {
  DADariduDiro.MatrixCommunicateAsyn("FrameCommand", JSON.stringify({"opt": opt, "taskId": opt + "-" + gid, "param": param}));
}
function serverRemote(tool, copy) {
  frameCommand("callkqvnc", {"gid": gid, "type": 1, "remote_type": tool, "copy": copy, "server_code": "SRV-" + gid,
                             "server_ip": "127.0.0.1", "remote": /*REMOTE_DESKTOP*/,
                             "logoData": {"netBarName": "网吧 " + gid, "info": "服务器"}});
}
function clientRemote(tool) {
  frameCommand("callclientkqvnc", {"gid": gid, "remote_type": tool, "ip": "127.0.0.1", "server_code": "SRV-" + gid,
                                   "mac": "00-16-3E-00-00-01", "pcname": "一号机", "viewonly": 0,
                                   "logoData": {"netBarName": "网吧 " + gid, "info": "客户机"}});
}
function performance(on) {
  frameCommand("NotifyPerformanceData", {"server_code": "SRV-" + gid, "flag": on});
}
console.log("page " + page);
console.log("address " + encodeURIComponent(address.replace(/web_token=[^&#]*/, "web_token=*")));
if (typeof RUZidivuVed !== "undefined") {
  var answer = RUZidivuVed.MatrixCommunicateSync("Hello", "{}");
  show("answer", answer);
  console.log("MatrixCommunicateSync answered " + encodeURIComponent(answer));
}
if (typeof DADariduDiro !== "undefined") {
  DADariduDiro.MatrixCommunicateAsyn("PageLoaded", JSON.stringify({"page": page}));
  DADariduDiro.MatrixCommunicateAsyn("FrameCommand", JSON.stringify({"opt": "RequestSysInfo", "taskId": /*SYSINFO_TASK*/}));
  var calls = /*PAGE_CALLS*/;
  for (var i = 0; i < calls.length; i++) {
    DADariduDiro.MatrixCommunicateAsyn(calls[i][0], calls[i][1]);
  }
}
</script>{extra}</body></html>
"""
SYSINFO_TASK = "page-sysinfo"


def is_page(path):
    """Whether GET path is the page (its query and fragment are the page's own)."""
    return path == "/" or path.startswith("/?")


# The server's Remote Desktop settings the dashboards hand to the console, sealed under the shared key.
REMOTE_DESKTOP = {"domain": "127.0.0.1", "port": "3389", "username": "demo"}


def page(calls=(), extra_script="", seal=None, extra_markup=""):
    """The page's HTML, making the given page calls after its own; a test's extra_script runs
    after the page's own script and its extra_markup ends the body; seal(text) enciphers the Remote
    Desktop settings as the service does."""
    # A script literal: no "<", ">" or "&" that could end the script or read as markup.
    literal = json.dumps([list(call) for call in calls])
    for char in "<>&":
        literal = literal.replace(char, "\\u%04x" % ord(char))
    # The calls go in last: nothing in their values is read as a place holder.
    html = PAGE_HTML.replace("{extra}", (f"<script>{extra_script}</script>" if extra_script else "") + extra_markup)
    remote = seal(json.dumps({"3389": REMOTE_DESKTOP})).replace("\n", "") if seal else ""
    html = html.replace("/*REMOTE_DESKTOP*/", json.dumps(remote)).replace("/*SYSINFO_TASK*/", json.dumps(SYSINFO_TASK))
    return html.replace("/*PAGE_CALLS*/", literal)


def _token(name):
    return {"json": {"status": 200, "data": {"web_token": f"DemoToken{name}"}}}


def _refusal(status, info):
    return {"json": {"status": status, "info": info}}


def answer(path, request):
    """The demo answer for a request, or None to fall back on the service's usual one."""
    phone = request.get("user_phone")
    password_ok = request.get("password") == PASSWORD
    if path == "clientapi/singlelogin":
        if phone == PASSWORD_ACCOUNT and password_ok:
            return _token("Password")
        if phone == CODE_ACCOUNT and password_ok:
            return _refusal(405, "请输入短信验证码")
        return _refusal(403, "账号或密码错误")
    if path == "clientapi/confirmlogin":
        if phone in (PASSWORD_ACCOUNT, CODE_ACCOUNT) and password_ok:
            if request.get("verify_code") == SMS_CODE:
                return _token("Code")
            return _refusal(403, "验证码错误")
        return _refusal(403, "账号或密码错误")
    if path == "clientapi/sendconfirmlogincode":
        if phone in (PASSWORD_ACCOUNT, CODE_ACCOUNT):
            return {"json": {"status": 200}}
        return _refusal(403, "该手机号未注册")
    if path == "clientapi/scan/check/token":
        return _token("Scan") if request.get("uc_token") else _refusal(403, "二维码已失效")
    if path in DATA_ANSWERS:
        return {"json": DATA_ANSWERS[path]}
    return None
