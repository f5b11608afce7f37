"""The sign-in dialog against the stand-in web service under Wine.

Each case of the dialog's scenario executable runs on its own after the service was scripted for
it; afterwards the requests that reached the service are checked, and the day's log must hold no
password that crossed the service. The cases leave the remembered sign-in as they found it. The QR
cases run the real QR library against the service's QR page, armed with the scan the page waits for.
"""
import datetime
import glob
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
import qr_pages  # noqa: E402
from web_service_peer import WebServicePeer  # noqa: E402

TEST_KEY = "TestKey_16bytes!"
CONSOLE_DIR = os.path.join(peerkit.BINARY_DIR, "console")
BROWSER_HOST = os.path.join(CONSOLE_DIR, "KQCEF2.dll")
BROWSER_ENGINE = os.path.join(CONSOLE_DIR, "libcef.dll")
PROBE = os.path.join(peerkit.BINARY_DIR, "tests", "ConsoleProbe.exe")
FAKE_SCANSIGN = os.path.join(peerkit.BINARY_DIR, "tests", "fake-scansign", "scansign.dll")
REMEMBERED_NAMES = ["usrenameMgr", "PassWordMgr", "RemberPsd", "RemberAutoLogin"]
REAL_SCANSIGN = os.path.join(peerkit.BINARY_DIR, "qrsignin", "scansign.dll")
SIGN_IN_PATHS = ("clientapi/singlelogin", "clientapi/confirmlogin", "clientapi/sendconfirmlogincode",
                 "clientapi/scan/check/token")


def refusal(status, info):
    return {"json": {"status": status, "info": info}}


# case -> (scripts {path: [answers]}, expected request counts {path: n}, QR library: False none,
# True the fake one that only notes its call, REAL the real one)
REAL = "real"
CASES = {
    "States/LoginDlgInitTest.RegistryStateDecidesFieldsBoxesAndAutoLogin/AutoLogin":
        ({}, {"clientapi/singlelogin": 1}, False),
    "States/LoginDlgInitTest.RegistryStateDecidesFieldsBoxesAndAutoLogin/Forbidden": ({}, {}, False),
    "States/LoginDlgInitTest.RegistryStateDecidesFieldsBoxesAndAutoLogin/NoRemember": ({}, {}, False),
    "States/LoginDlgInitTest.RegistryStateDecidesFieldsBoxesAndAutoLogin/NoPassword": ({}, {}, False),
    "States/LoginDlgInitTest.RegistryStateDecidesFieldsBoxesAndAutoLogin/NoAccount": ({}, {}, False),
    "States/LoginDlgInitTest.RegistryStateDecidesFieldsBoxesAndAutoLogin/RememberOnly": ({}, {}, False),
    "LoginDlgTest.UnreadablePasswordCountsAsEmpty": ({}, {}, False),
    "LoginDlgTest.ClearingTheBoxesForgetsPasswordAndAutoLogin": ({}, {}, False),
    "LoginDlgTest.SettingAutoLoginAlsoSelectsRememberPasswordWithoutWriting": ({}, {}, False),
    "LoginDlgTest.SuccessRemembersAccountAndPasswordWhenAsked": ({}, {"clientapi/singlelogin": 1}, False),
    "LoginDlgTest.ReturnKeyInThePasswordSignsIn": ({}, {"clientapi/singlelogin": 1}, False),
    "LoginDlgTest.SuccessWithoutRememberingClearsTheStoredPassword":
        ({}, {"clientapi/singlelogin": 1}, False),
    "LoginDlgTest.EmptyFieldsAskBeforeAnyRequest": ({}, {}, False),
    "LoginDlgTest.RefusalShowsTheServiceTextAndKeepsTheDialog":
        ({"clientapi/singlelogin": [refusal(403, "密码错误")]}, {"clientapi/singlelogin": 1}, False),
    "LoginDlgTest.ServiceAsksForCodeThenCodeSignInSucceeds":
        ({"clientapi/singlelogin": [refusal(405, "请输入短信验证码")]},
         {"clientapi/singlelogin": 1, "clientapi/sendconfirmlogincode": 1, "clientapi/confirmlogin": 1},
         False),
    "LoginDlgTest.AutoLoginAskedForCodeRequestsItForTheRememberedAccount":
        ({"clientapi/singlelogin": [refusal(405, "请输入短信验证码")]},
         {"clientapi/singlelogin": 1, "clientapi/sendconfirmlogincode": 1}, False),
    "LoginDlgTest.CodeButtonReturnsAfterSixtySeconds":
        ({"clientapi/singlelogin": [refusal(405, "请输入短信验证码")]},
         {"clientapi/singlelogin": 1, "clientapi/sendconfirmlogincode": 1}, False),
    "LoginDlgTest.QrLibraryTokenSignsInWithoutWritingSettings":
        ({}, {"clientapi/scan/check/token": 1}, True),
    "LoginDlgTest.MissingQrLibraryShowsTheHintOnly": ({}, {}, False),
    "LoginDlgTest.QrPageTokenSignsIn": ({}, {"clientapi/scan/check/token": 1}, REAL),
    "LoginDlgTest.QrPageTokenThatDoesNotFitKeepsTheDialog": ({}, {}, REAL),
    "LoginDlgTest.QrWindowClosedByTheOperatorKeepsTheDialog": ({}, {}, REAL),
    "LoginDlgTest.PagesOpenInTheSystemBrowser":
        ({"clientapi/singlelogin": [refusal(403, "请用微信扫码登录, 详见 127.0.0.1")]},
         {"clientapi/singlelogin": 1}, False),
    "LoginDlgTest.AbortClosesAsCancelledWhileASignInRuns":
        ({"clientapi/singlelogin": [{"json": {"status": 200, "data": {"web_token": "LateToken0001"}},
                                     "delay": 2}]},
         {"clientapi/singlelogin": 1}, False),
}


class BrowserRecorder:
    """For the length of a with block, the prefix's https handler notes each address in a file."""
    KEY = r"HKCR\https\shell\open\command"

    def __init__(self, path):
        self.command = f'"{windows_path(PROBE)}" record "{windows_path(path)}" "%1"'

    def reg(self, *args):
        return subprocess.run([peerkit.WINE64, "reg", *args], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=60)

    def __enter__(self):
        query = self.reg("query", self.KEY, "/ve").stdout.decode("utf-8", "replace")
        self.previous = query.split("REG_SZ", 1)[1].strip() if "REG_SZ" in query else None
        self.reg("add", self.KEY, "/ve", "/d", self.command, "/f")
        return self

    def __exit__(self, *exc):
        if self.previous is not None:
            self.reg("add", self.KEY, "/ve", "/d", self.previous, "/f")
        return False


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class LoginDialogTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = peerkit.fresh_install_dir("console-login", [SCENARIOS, BROWSER_HOST, BROWSER_ENGINE])
        cls.service = WebServicePeer(cls.folder, TEST_KEY, lifetime=600).__enter__()
        url = cls.service.url
        cls.service.write_settings(cls.folder, f"AccountUrl={url}/account\nPortalUrl={url}/portal\n"
                                               "ProductUrl=https://127.0.0.1:9/\n")
        cls.tls = ssl.create_default_context(cafile=os.path.join(cls.folder, "ca.pem"))
        # Pages the dialog opens go to the recorder, never to a real browser.
        cls.browser = BrowserRecorder(os.path.join(cls.folder, "opened.txt")).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.service.__exit__(None, None, None)

    def control(self, command):
        request = urllib.request.Request(self.service.url + "/__control",
                                         data=json.dumps(command).encode("utf-8"), method="POST")
        with urllib.request.urlopen(request, context=self.tls, timeout=10) as answer:
            return json.loads(answer.read().decode("utf-8"))

    def requests(self, path):
        return [json.loads(r["json"]) for r in self.control({"op": "requests", "path": path})["requests"]]

    def default_scan(self, name):
        """The scan the QR page waits for in a real QR library's case, unless a test gives one."""
        portal = self.service.url + "/portal/login"
        if name == "LoginDlgTest.QrPageTokenSignsIn":
            return {"location": portal + "?token=QrToken0001", "after": 2}
        if name == "LoginDlgTest.QrPageTokenThatDoesNotFitKeepsTheDialog":
            return {"location": portal + "?token=" + "L" * 256}
        return None

    def run_case(self, name, scan=None, cwd=None):
        """cwd: the current directory to run the case in, the program's folder unless given."""
        scripts, expected, with_qr_library = CASES[name]
        self.control({"op": "reset"})
        for path, answers in scripts.items():
            self.control({"op": "script", "path": path, "queue": answers})
        scan = scan or (self.default_scan(name) if with_qr_library == REAL else None)
        if scan:
            self.control({"op": "qr_scan", **scan})
        library = os.path.join(self.folder, "scansign.dll")
        call_note = os.path.join(self.folder, "scansign-call.txt")
        opened = os.path.join(self.folder, "opened.txt")
        for leftover in (library, call_note, opened):
            if os.path.exists(leftover):
                os.remove(leftover)
        if with_qr_library:
            shutil.copy2(REAL_SCANSIGN if with_qr_library == REAL else FAKE_SCANSIGN, library)
        exe = os.path.join(self.folder, os.path.basename(SCENARIOS))
        # Through a file: Wine's helper processes could hold a pipe open.
        with tempfile.TemporaryFile() as out:
            code = subprocess.run([peerkit.WINE64, exe, f"--gtest_filter={name}"], cwd=cwd or self.folder,
                                  stdout=out, stderr=subprocess.STDOUT, timeout=120).returncode
            out.seek(0)
            output = out.read().decode("utf-8", "replace")
        sys.stdout.write(output)
        self.assertEqual(0, code, output[-4000:])
        self.assertIn("[  PASSED  ] 1 test", output)
        for path in SIGN_IN_PATHS:
            self.assertEqual(expected.get(path, 0), len(self.requests(path)), f"{name}: {path}")

    def test_every_case(self):
        before = peerkit.registry_values(peerkit.SETTINGS_KEY, REMEMBERED_NAMES)
        for name in CASES:
            with self.subTest(name):
                self.run_case(name)
        self.assert_no_password_in_log()
        # Every case put back the remembered sign-in it changed.
        self.assertEqual(before, peerkit.registry_values(peerkit.SETTINGS_KEY, REMEMBERED_NAMES))

    def test_code_sign_in_sends_account_password_and_code(self):
        self.run_case("LoginDlgTest.ServiceAsksForCodeThenCodeSignInSucceeds")
        code_request, = self.requests("clientapi/sendconfirmlogincode")
        self.assertEqual({"user_phone": "13800000006"}, code_request)
        confirm, = self.requests("clientapi/confirmlogin")
        self.assertEqual(["user_phone", "password", "verify_code", "pc_sign"], list(confirm))
        self.assertEqual(("13800000006", "SecretPass06", "246810"),
                         (confirm["user_phone"], confirm["password"], confirm["verify_code"]))

    def test_code_after_auto_login_goes_to_the_remembered_account(self):
        self.run_case("LoginDlgTest.AutoLoginAskedForCodeRequestsItForTheRememberedAccount")
        login, = self.requests("clientapi/singlelogin")
        self.assertEqual(("13800000012", "SecretPass12"), (login["user_phone"], login["password"]))
        code_request, = self.requests("clientapi/sendconfirmlogincode")
        self.assertEqual({"user_phone": "13800000012"}, code_request)

    def test_qr_library_in_the_current_directory_only_is_not_loaded(self):
        elsewhere = os.path.join(self.folder, "elsewhere")
        os.makedirs(elsewhere, exist_ok=True)
        shutil.copy2(FAKE_SCANSIGN, os.path.join(elsewhere, "scansign.dll"))
        call_note = os.path.join(elsewhere, "scansign-call.txt")
        if os.path.exists(call_note):
            os.remove(call_note)
        self.run_case("LoginDlgTest.MissingQrLibraryShowsTheHintOnly", cwd=elsewhere)
        self.assertFalse(os.path.exists(call_note))

    def test_pages_open_in_the_system_browser(self):
        self.run_case("LoginDlgTest.PagesOpenInTheSystemBrowser")
        with open(os.path.join(self.folder, "opened.txt"), encoding="utf-8") as pages:
            base = self.service.url
            self.assertEqual(sorted([f"{base}/account/new/v2/register.do",
                                     f"{base}/account/new/v2/findpwd/step1.do",
                                     f"{base}/portal/login?qrcode=1",
                                     f"{base}/portal/login?qrcode=1"]),
                             sorted(pages.read().split()))

    def test_qr_library_is_called_with_zeroed_buffers_and_its_token_is_checked(self):
        self.run_case("LoginDlgTest.QrLibraryTokenSignsInWithoutWritingSettings")
        check, = self.requests("clientapi/scan/check/token")
        self.assertEqual("TOK", check["uc_token"])
        with open(os.path.join(self.folder, "scansign-call.txt"), encoding="ascii") as note:
            self.assertEqual(["owner=1 token=256,1 extra=256,1"], note.read().split("\n")[:-1])

    def test_real_qr_library_shows_the_qr_page_and_signs_in_with_the_portals_token(self):
        self.run_case("LoginDlgTest.QrPageTokenSignsIn")
        check, = self.requests("clientapi/scan/check/token")
        self.assertEqual("QrToken0001", check["uc_token"])
        portal = self.service.url + "/portal/login"
        pages = self.control({"op": "qr_pages"})["pages"]
        # Shown, reloaded once by the page itself, then sent on by the scan.
        self.assertEqual(["/account/new/v2/wechat/brisel/login.do?channelId=344"
                          f"&fromurl={portal}&backurl={portal}&self_redirect=true"] * 2, pages)

    def test_real_qr_library_ignores_every_token_but_the_portals_sign_in_address(self):
        base = self.service.url
        portal = base + "/portal/login"
        location = qr_pages.walk(f"{base}/hop?token=NotThePortal",                        # another path
                                 f"https://localhost:{self.service.port}/portal/login?token=OtherHost",
                                 f"{portal}x?token=LongerPath",                           # a text prefix only
                                 portal,                                                  # no token yet
                                 last=f"{portal}?token=Good&token=Second")
        self.run_case("LoginDlgTest.QrPageTokenSignsIn", scan={"location": location})
        check, = self.requests("clientapi/scan/check/token")
        self.assertEqual("Good&token=Second", check["uc_token"])

    def test_real_qr_library_fills_the_buffer_with_a_token_one_shorter_than_it(self):
        token = "T" * 255
        self.run_case("LoginDlgTest.QrPageTokenSignsIn",
                      scan={"location": f"{self.service.url}/portal/login?token={token}"})
        check, = self.requests("clientapi/scan/check/token")
        self.assertEqual(token, check["uc_token"])

    def assert_no_password_in_log(self):
        secrets = self.service.secrets()
        self.assertIn("SecretPass02", secrets)
        today = datetime.date.today().strftime("%Y%m%d")
        logs = glob.glob(os.path.join(self.folder, "log", f"*{today}.log"))
        self.assertTrue(logs)
        for path in logs:
            with open(path, "rb") as log:
                text = log.read()
            for secret in secrets | {"InitPass01", "OldPass03"}:
                self.assertNotIn(secret.encode("gbk"), text, f"{secret} reached {path}")


if __name__ == "__main__":
    SCENARIOS = sys.argv.pop(1)
    unittest.main()
