"""The account service's QR sign-in page and the portal's pages, for the stand-in web service (GET).

  .../new/v2/wechat/brisel/login.do?...  the QR page: until the code counts as scanned, a page
                         titled "微信扫码登录" that reloads itself every second, as a page that waits
                         for the scan does; once scanned, the next request is answered with a 302 to
                         the scan's location, and the page waits for the next scan.
  /portal/login         the portal's sign-in page
  any page with next=ADDRESS in its query moves on to ADDRESS at once (meta refresh); its other
                         query members stay in its own address (see walk)

The code counts as scanned on a test's signal, POST /__control
  {"op": "qr_scan", "location": ADDRESS, "after": N}   the Nth QR page after the signal redirects
                                                       (N is 1 when missing)
  {"op": "qr_pages"}                                   {"pages": [path and query of every QR page request]}
or, with --demo, once the page has been shown for DEMO_SCAN_SECONDS: then it goes to the page's
backurl with "?token=" and a demo token.
"""
import html
import random
import threading
import time
import urllib.parse

QR_PAGE_PATH = "/new/v2/wechat/brisel/login.do"
DEMO_SCAN_SECONDS = 5
CONTROL_OPS = ("qr_scan", "qr_pages")

QR_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta http-equiv="refresh" content="1">
<title>微信扫码登录</title></head>
<body><p>请使用微信扫描二维码登录</p><div class="qrcode">{code}</div></body></html>
"""

MOVE_ON_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta http-equiv="refresh" content="0; url={target}">
<title>跳转</title></head><body></body></html>
"""

PORTAL_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Tarvo 已登录</title></head><body></body></html>
"""


class QrPages:
    def __init__(self, demo=False):
        self.demo = demo
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.location = None
            self.after = 0
            self.pages = []
            self.first_shown = None

    def control(self, command):
        with self.lock:
            if command["op"] == "qr_scan":
                self.location = command["location"]
                self.after = int(command.get("after", 1))
                return {}
            return {"pages": list(self.pages)}

    def scanned_location(self, query):
        """Where the QR page request that just came goes, or None while the code waits."""
        with self.lock:
            if self.location is not None:
                self.after -= 1
                if self.after <= 0:
                    location, self.location = self.location, None
                    return location
                return None
            if not self.demo:
                return None
            now = time.monotonic()
            if self.first_shown is None:
                self.first_shown = now
            if now - self.first_shown < DEMO_SCAN_SECONDS:
                return None
            self.first_shown = None
        backurl = urllib.parse.parse_qs(query).get("backurl", [""])[0]
        return f"{backurl}?token=DemoQr{random.randrange(10 ** 8):08d}"

    def serve(self, handler):
        """Answers a GET; False when the path is none of these pages."""
        path, _, query = handler.path.partition("?")
        if path.endswith(QR_PAGE_PATH):
            with self.lock:
                self.pages.append(handler.path)
            location = self.scanned_location(query)
            if location is None:
                code = "".join(random.choice("▀▄█ ") for _ in range(64))
                send(handler, 200, QR_PAGE.format(code=code))
            else:
                send(handler, 302, "", location=location)
            return True
        target = urllib.parse.parse_qs(query).get("next", [None])[0]
        if target:
            send(handler, 200, MOVE_ON_PAGE.format(target=html.escape(target)))
            return True
        if path == "/portal/login":
            send(handler, 200, PORTAL_PAGE)
            return True
        return False


def send(handler, status, text, location=None):
    data = text.encode("utf-8")
    handler.send_response(status)
    if location:
        handler.send_header("Location", location)
    handler.send_header("Content-Type", "text/html; charset=utf-8")
    handler.send_header("Content-Length", str(len(data)))
    handler.send_header("Connection", "close")
    handler.end_headers()
    handler.wfile.write(data)
    handler.close_connection = True


def walk(*steps, last):
    """The first address of a walk through move-on pages to last: each step is an address whose
    query gets next=<the step after it>."""
    address = last
    for step in reversed(steps):
        address = step + ("&" if "?" in step else "?") + urllib.parse.urlencode({"next": address})
    return address
