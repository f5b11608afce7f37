"""The console skin holds every control the windows look up, with the element kind they expect,
the window sizes they are drawn at, and every image a layout names; the QR sign-in library's skin
holds its window's layout and the ids that lead to it."""
import os
import re
import unittest
import xml.etree.ElementTree as ElementTree

SOURCE = os.environ.get("TARVO_SOURCE_DIR", os.path.join(os.path.dirname(__file__), ".."))
SKIN = os.path.join(SOURCE, "console", "skin")
QR_SKIN = os.path.join(SOURCE, "qrsignin", "skin")

BUTTON, LABEL, EDIT, CHECK, OPTION = "Button", "Label", "Edit", "CheckBox", "Option"
ROW, LAYOUT, TAB, ANY = "HorizontalLayout", "layout", "TabLayout", None

CONTROLS = {
    "login.xml": {
        "btnMin": BUTTON, "btnClose": BUTTON, "user_account_info": ROW, "btn_icon_user": LABEL, "edtAccount": EDIT,
        "btnSearch11": LABEL, "HorizPassword": ROW, "user_psd_info": ROW, "btn_icon_password": LABEL,
        "edtPassword": EDIT, "HorizVerificationCode": ROW, "user_vc_info": ROW, "btn_icon_VerificationCode": LABEL,
        "edtVerificationCode": EDIT, "getVerificationCodeLabel": LABEL, "getVerificationCode": BUTTON,
        "btnSearch12": LABEL, "chkRemberPsd": CHECK, "chkRemberAutoLogin": CHECK, "forgotpassword": BUTTON,
        "btnLogin": BUTTON, "register": BUTTON, "scansign": BUTTON, "loginTitle": ROW, "btn_icon_logico": LABEL,
        "btn_icon_logTitile": BUTTON,
    },
    "main.xml": {
        "btnAccount": LABEL, "optAllNetbar": OPTION, "optHistory": OPTION, "optAllNetbarFlag": LABEL,
        "optHistoryFlag": LABEL, "btnHelp": BUTTON, "btnVnc": BUTTON, "btnAccountInfo": BUTTON, "edtSearch": EDIT,
        "btnSearch": BUTTON, "btnAddNetBarGroup": BUTTON, "tabFunction": TAB, "allList": "NetbarServerList",
        "historyList": "NetbarServerList", "searchList": "NetbarServerList",
    },
    "Loading.xml": {"btnClose": BUTTON, "imageProcess": LABEL, "lblAbout": LABEL, "btnRetry": BUTTON},
    "NetbarServerGroup.xml": {
        "hrlLayout": ROW, "hrlLayoutGroup": ROW, "NetBarInfoGroupShardow": ANY, "NetBarInfoGroupInfo": LABEL,
        "NetBarItemNameInfo": LABEL, "hrlLayoutBtn": ROW, "btnAllNetBarList": BUTTON, "btnOnLineNetBarList": BUTTON,
        "btnOffLineBarList": BUTTON,
    },
    "NetbarServerItem.xml": {"hrlLayout": ROW, "Shardow": ANY, "lblPCPrimary": LABEL, "lblName": LABEL, "lblInfo": LABEL},
    "RemoteAsist.xml": {"btnClose": BUTTON, "edtRemoteCode": EDIT, "labErrorMsg": LABEL, "btnStartRemote": BUTTON,
                        "btnCancel": BUTTON},
    "tutorial.xml": dict({"tab": TAB}, **{f"btnNext{i}": BUTTON for i in range(1, 8)}),
    "userinfo.xml": {"lblUID": LABEL, "btnLogout": BUTTON, "btnClose": BUTTON, "lblAbout": BUTTON, "FeedBack": BUTTON,
                     "btnLogCancel": BUTTON},
    "About.xml": {"btnClose": BUTTON, "productName": LABEL, "CompanyName": LABEL, "CopyRightText": LABEL},
    "feedback.xml": {"btnClose": BUTTON},
    "hint_main.xml": {"btnClose": BUTTON, "HintText": LABEL, "HintTextIco": LABEL, "btnOK": BUTTON, "btnCancel": BUTTON},
}

SIZES = {"main.xml": "1062,755", "login.xml": "430,340", "Loading.xml": "330,220", "RemoteAsist.xml": "330,200",
         "hint_main.xml": "380,188"}

ALL_FILES = ["res.xml", "login.xml", "main.xml", "Loading.xml", "NetbarServerGroup.xml", "NetbarServerItem.xml",
             "RemoteAsist.xml", "tutorial.xml", "userinfo.xml", "About.xml", "feedback.xml", "hint_main.xml"]


def load(name):
    return ElementTree.parse(os.path.join(SKIN, name)).getroot()


def named(root):
    found = {}
    for element in root.iter():
        name = element.get("name")
        if name:
            found.setdefault(name, []).append(element)
    return found


class SkinLayoutTest(unittest.TestCase):
    def test_every_control_the_windows_use_exists_once_with_its_kind(self):
        for file, controls in CONTROLS.items():
            elements = named(load(file))
            for name, kind in controls.items():
                with self.subTest(file=file, name=name):
                    self.assertEqual(1, len(elements.get(name, [])), "missing or repeated")
                    tag = elements[name][0].tag
                    if kind == LAYOUT:
                        self.assertTrue(tag.endswith("Layout"), tag)
                    elif kind is not None:
                        self.assertEqual(kind, tag)

    def test_window_and_row_sizes(self):
        for file, size in SIZES.items():
            with self.subTest(file=file):
                root = load(file)
                self.assertEqual("Window", root.tag)
                self.assertEqual(size, root.get("size"))
        self.assertEqual("1062,755", load("main.xml").get("mininfo"))
        group = load("NetbarServerGroup.xml")
        self.assertEqual(("NetbarServerGroup", "250", "70"), (group.tag, group.get("width"), group.get("height")))
        self.assertEqual("38", named(group)["hrlLayoutGroup"][0].get("height"))
        self.assertEqual("32", named(group)["hrlLayoutBtn"][0].get("height"))
        item = load("NetbarServerItem.xml")
        self.assertEqual(("NetbarServerItem", "60"), (item.tag, item.get("height")))
        self.assertEqual(("48", "48"), (named(item)["lblPCPrimary"][0].get("width"), named(item)["lblPCPrimary"][0].get("height")))

    def test_texts_and_colours_the_windows_start_with(self):
        cases = [
            ("Loading.xml", "lblAbout", "text", "正在连接中,请稍后..."),
            ("Loading.xml", "imageProcess", "bkimage", "images\\gif01.png"),
            ("Loading.xml", "btnRetry", "normalimage", "images\\btn_retry_normal.png"),
            ("Loading.xml", "btnRetry", "hotimage", "images\\btn_retry_focus.png"),
            ("Loading.xml", "btnRetry", "pushedimage", "images\\btn_retry_on.png"),
            ("hint_main.xml", "HintTextIco", "bkimage", "images\\pic01.png"),
            ("RemoteAsist.xml", "edtRemoteCode", "tipvalue", "输入远程码"),
            ("RemoteAsist.xml", "labErrorMsg", "textcolor", "#FFFF0000"),
            ("login.xml", "edtPassword", "tipvalue", "密码"),
            ("login.xml", "edtVerificationCode", "tipvalue", "输入验证码"),
            ("login.xml", "getVerificationCode", "text", "获取验证码"),
            ("login.xml", "chkRemberPsd", "text", "记住密码"),
            ("login.xml", "chkRemberAutoLogin", "text", "自动登录"),
            ("login.xml", "btnSearch11", "bkcolor", "#FFE1E1E1"),
            ("login.xml", "loginTitle", "bkcolor", "#FFF9F5D5"),
            ("login.xml", "btn_icon_logTitile", "textcolor", "#FFFF0000"),
            ("main.xml", "edtSearch", "tipvalue", "搜索"),
            ("main.xml", "optAllNetbar", "selected", "true"),
            ("main.xml", "allList", "itemhotbkcolor", "#FFF2F6F8"),
            ("NetbarServerItem.xml", "lblName", "textcolor", "#ff333333"),
            ("NetbarServerItem.xml", "lblInfo", "textcolor", "#ff888888"),
        ]
        for file, name, attribute, value in cases:
            with self.subTest(file=file, name=name, attribute=attribute):
                self.assertEqual(value.lower(), named(load(file))[name][0].get(attribute, "").lower())
        self.assertEqual("true", named(load("login.xml"))["edtPassword"][0].get("password"))
        self.assertEqual("false", named(load("login.xml"))["HorizVerificationCode"][0].get("visible"))
        self.assertEqual(["#FF333333"], [e.get("bkcolor") for e in load("Loading.xml") if e.tag == "VerticalLayout"])

    def test_every_layout_parses_and_every_image_it_names_exists(self):
        self.assertEqual(sorted(ALL_FILES), sorted(f for f in os.listdir(SKIN) if f.endswith(".xml")))
        image = re.compile(r"(?:file=')?(images\\[^'\"]+\.png)")
        for file in ALL_FILES:
            with open(os.path.join(SKIN, file), encoding="utf-8") as source:
                text = source.read()
            load(file)
            for path in image.findall(text):
                with self.subTest(file=file, image=path):
                    self.assertTrue(os.path.isfile(os.path.join(SKIN, *path.split("\\"))))
        row_images = ["icon_bar.png", "icon_bar2.png", "icon_bar3_offline.png", "icon_bar3_normal.png",
                      "icon_bar3_error.png", "icon_triangle_unfold.png", "icon_triangle_up.png", "icon_ok.png",
                      "icon_lose.png", "hint.png", "icon_user_focus.png", "icon_password_focus.png"]
        row_images += [f"btn{i}_{state}.png" for i in (1, 2, 3) for state in ("on", "normal")]
        row_images += [f"gif{i:02d}.png" for i in range(1, 11)]
        for name in row_images:
            with self.subTest(image=name):
                self.assertTrue(os.path.isfile(os.path.join(SKIN, "images", name)))



class QrSkinLayoutTest(unittest.TestCase):
    def test_the_archive_holds_the_layout_its_ids_and_the_close_images(self):
        files = sorted(os.path.relpath(os.path.join(root, name), QR_SKIN).replace(os.sep, "/")
                       for root, _dirs, names in os.walk(QR_SKIN) for name in names)
        self.assertEqual(["ThirdLoginWnd.xml", "images/close_top_focus.png", "images/close_top_normal.png",
                          "images/close_top_on.png", "res.xml"], files)
        ids = {e.get("id"): e.get("file") for e in ElementTree.parse(os.path.join(QR_SKIN, "res.xml")).getroot()}
        self.assertEqual("ThirdLoginWnd.xml", ids.pop("XML_third_login_window"))
        # The other ids name the console's layouts.
        self.assertTrue(ids)
        for layout in ids.values():
            self.assertTrue(os.path.isfile(os.path.join(SKIN, layout)), layout)

    def test_qr_window_layout(self):
        root = ElementTree.parse(os.path.join(QR_SKIN, "ThirdLoginWnd.xml")).getroot()
        self.assertEqual(("Window", "750,640", "750,640", "0,0,0,40"),
                         (root.tag, root.get("size"), root.get("mininfo"), root.get("caption")))
        self.assertEqual([("微软雅黑", "14", None), ("微软雅黑", "16", "true"), ("微软雅黑", "12", None)],
                         [(f.get("name"), f.get("size"), f.get("bold")) for f in root.findall("Font")])
        elements = named(root)
        close, = elements["btnClose"]
        self.assertEqual(("Button", "29", "29"), (close.tag, close.get("width"), close.get("height")))
        for image in ("normalimage", "hotimage"):
            self.assertTrue(os.path.isfile(os.path.join(QR_SKIN, *close.get(image).split("\\"))))
        header = next(e for e in root.iter("HorizontalLayout") if close in list(e))
        self.assertEqual(("40", "#FFD7D7D7", "#FFF0F0F0"),
                         (header.get("height"), header.get("bordercolor"), header.get("bkcolor")))
        self.assertIn("微信登录", [e.get("text") for e in header])
        browser, = elements["webBrowser"]
        self.assertEqual(("WebBrowser", "{8856F961-340A-11D0-A96B-00C04FD705A2}", "false", "true"),
                         (browser.tag, browser.get("clsid"), browser.get("delaycreate"), browser.get("autonavi")))


if __name__ == "__main__":
    unittest.main()
