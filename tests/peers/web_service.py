"""Stand-in for the product's web service.

HTTPS on 127.0.0.1. A request is POST /<path> with the form body "postData=" + T, where T is
URL-safe Base64 (line feeds kept, padding removed) of AES-128-ECB/PKCS#7 under the shared key of
the UTF-8 request JSON. Answers use the same encoding. Every decoded request is recorded as raw
JSON text so that member order can be checked.

A path with a doubled "/" (an address joined with one "/" too many) gets a 404 HTML page and is
not recorded.

POST /__control takes plain JSON:
  {"op": "reset"}                                  forget scripts and records
  {"op": "script", "path": P, "answer": A}         answer every later request to P with A
  {"op": "script", "path": P, "queue": [A, ...]}   answer the next requests with these first
  {"op": "requests", "path": P}                    {"requests": [{"json": text, "linefeeds": bool}, ...]}
                                                   ("json" is null for a body that does not decode)
  {"op": "page_calls", "match": M, "calls": [[szReq, szJson], ...]}
                                                   (--demo) the next load of the page whose address
                                                   holds M makes these page calls; batches are taken
                                                   once each, in the order given
  {"op": "page_script", "script": S}               with --demo, the service's pages run S after their
                                                   own script (a page that acts at load)
  {"op": "page_markup", "html": H}                 with --demo, the service's pages end their body with H
An answer A is an object:
  "json": object      sent encrypted (its data.remote is sealed when "seal_remote" is true)
  "plain": text       this exact text sent encrypted
  "body": text        this exact body sent as it is
  "http": code        HTTP status (200 when missing)
  "delay": seconds    wait before answering
A scripted answer comes first. Without one, with --demo the sign-in paths and the group list
answer as web_service_demo.py says (demo accounts for trying the console by hand), and every other
path gets a plausible default answer.
GET serves the QR sign-in page and the portal's pages as qr_pages.py says, with its control ops.

Every password, web token and remote code that crosses the service is appended to --secrets so
that a test can make sure none of them reached a log.
"""
import argparse
import base64
import http.server
import json
import os
import re
import ssl
import threading
import time

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

import qr_pages
import web_service_demo

LINE_LENGTH = 72
URL_SAFE_TEXT = re.compile(r"^[A-Za-z0-9_\-\n]*$")
SECRET_REQUEST_MEMBERS = ("password", "web_token", "verify_code", "uc_token")
SECRET_ANSWER_MEMBERS = ("web_token", "remote_code", "TightVnc", "1", "2")
MIN_SECRET_LENGTH = 6


class Envelope:
    """AES-128-ECB/PKCS#7 and the service's Base64 forms."""

    def __init__(self, key):
        self.key = key.encode("ascii")

    def _cipher(self):
        return Cipher(algorithms.AES(self.key), modes.ECB())

    def encrypt(self, data):
        padder = padding.PKCS7(128).padder()
        padded = padder.update(data) + padder.finalize()
        encryptor = self._cipher().encryptor()
        return encryptor.update(padded) + encryptor.finalize()

    def decrypt(self, data):
        decryptor = self._cipher().decryptor()
        padded = decryptor.update(data) + decryptor.finalize()
        unpadder = padding.PKCS7(128).unpadder()
        return unpadder.update(padded) + unpadder.finalize()

    def seal(self, text):
        """Plain Base64 with a line feed after every 72 characters and none at the end."""
        encoded = base64.b64encode(self.encrypt(text.encode("utf-8"))).decode("ascii")
        return "\n".join(encoded[i:i + LINE_LENGTH] for i in range(0, len(encoded), LINE_LENGTH))

    def seal_url_safe(self, text):
        return self.seal(text).replace("+", "-").replace("/", "_").replace("=", "")

    def open_url_safe(self, text):
        compact = text.replace("\n", "").replace("-", "+").replace("_", "/")
        compact += "=" * (-len(compact) % 4)
        return self.decrypt(base64.b64decode(compact, validate=True)).decode("utf-8")


def compact_json(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


DEFAULT_ANSWERS = {
    "clientapi/log/num": {"json": {"status": 200, "data": {"num": 3}}},
    "clientapi/geteventnum": {"json": {"status": 200, "data": {"all": 5, "red": 2}}},
    "clientapi/checkwebtoken": {"json": {"status": 200}},
    "clientapi/showallgroup": {"json": {"status": 200, "data": {"default_group": [
        {"group_name": "默认分组", "group_id": 1, "netbar_list": [
            {"netbar_name": "一号网吧", "gid": 1001, "online_status": True}]}], "mine_group": []}}},
    "clientapi/geteventnetbar": {"json": {"status": 200, "data": [{"gid": "1001"}]}},
    "clientapi/setuselog": {"json": {"status": 200}},
    "clientapi/getuselog": {"json": {"status": 200, "data": {"gid_list": "1001-1002"}}},
    "clientapi/update": {"json": {"status": 200, "data": {
        "msg": "修复若干问题", "file_md5": "0123456789abcdef0123456789abcdef", "version": "2.1.9.0",
        "download": "http://127.0.0.1/TesselMgr.zip", "force": 0}}},
    "clientapi/logout": {"json": {"status": 200}},
    "clientapi/server/remote": {"seal_remote": True, "json": {"status": 200, "data": {"remote": {
        "TightVnc": "SrvMachine01#SrvPass#01", "RemoteServerIP": "relay.test"}}}},
    "clientapi/client/remote": {"seal_remote": True, "json": {"status": 200, "data": {"remote": {
        "1": "XtTool0001#XtPass0001", "2": "TvTool0002#TvPass0002"}}}},
    "clientapi/client/getremotecode": {"json": {"status": 200, "info": {"remote_code": "CliMachine#CliPass77"}}},
    "clientapi/scan/check/token": {"json": {"status": 200, "data": {"web_token": "WebTokenScan0001"}}},
    "clientapi/sendconfirmlogincode": {"json": {"status": 200}},
    "clientapi/singlelogin": {"json": {"status": 200, "data": {"web_token": "WebTokenLogin001"}}},
    "clientapi/confirmlogin": {"json": {"status": 200, "data": {"web_token": "WebTokenConfirm1"}}},
}


class Service:
    def __init__(self, key, secrets_path):
        self.envelope = Envelope(key)
        self.secrets_path = secrets_path
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.answers = {}
            self.queues = {}
            self.records = {}
            self.page_calls = []
            self.page_script = ""
            self.page_markup = ""

    def script(self, command):
        path = command["path"]
        with self.lock:
            if "answer" in command:
                self.answers[path] = command["answer"]
            if "queue" in command:
                self.queues.setdefault(path, []).extend(command["queue"])

    def add_page_calls(self, command):
        with self.lock:
            self.page_calls.append((command["match"], command["calls"]))

    def take_page_calls(self, address):
        """The first waiting batch of page calls whose match the page's address holds."""
        with self.lock:
            for index, (match, calls) in enumerate(self.page_calls):
                if match in address:
                    del self.page_calls[index]
                    return calls
        return []

    def scripted_answer(self, path):
        with self.lock:
            queue = self.queues.get(path)
            if queue:
                return queue.pop(0)
            return self.answers.get(path)

    def record(self, path, request_json, linefeeds):
        with self.lock:
            self.records.setdefault(path, []).append({"json": request_json, "linefeeds": linefeeds})

    def requests(self, path):
        with self.lock:
            return list(self.records.get(path, []))

    def note_secrets(self, value, members):
        found = []
        collect_secrets(value, members, found)
        if found:
            with self.lock, open(self.secrets_path, "a", encoding="utf-8") as out:
                for secret in found:
                    out.write(secret + "\n")

    def sealed_remote(self, remote):
        """The remote object with its "1"/"2" codes enciphered, then enciphered as a whole."""
        inner = dict(remote)
        for member in ("1", "2"):
            if isinstance(inner.get(member), str):
                inner[member] = self.envelope.seal(inner[member])
        return self.envelope.seal(compact_json(inner))

    def body_of(self, answer):
        if "body" in answer:
            return answer["body"]
        if "plain" in answer:
            return self.envelope.seal_url_safe(answer["plain"])
        value = answer["json"]
        self.note_secrets(value, SECRET_ANSWER_MEMBERS)
        if answer.get("seal_remote"):
            value = json.loads(json.dumps(value))
            value["data"]["remote"] = self.sealed_remote(value["data"]["remote"])
        return self.envelope.seal_url_safe(compact_json(value))


def collect_secrets(value, members, found):
    if isinstance(value, dict):
        for name, member in value.items():
            if name in members and isinstance(member, str):
                for part in [member] + member.split("#"):
                    if len(part) >= MIN_SECRET_LENGTH:
                        found.append(part)
            collect_secrets(member, members, found)
    elif isinstance(value, list):
        for member in value:
            collect_secrets(member, members, found)


class TlsServer(http.server.ThreadingHTTPServer):
    """Runs each TLS handshake on the connection's own thread."""
    daemon_threads = True
    context = None

    def get_request(self):
        connection, address = self.socket.accept()
        return self.context.wrap_socket(connection, server_side=True, do_handshake_on_connect=False), address


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    service = None
    demo = False
    qr = None

    def setup(self):
        self.request.settimeout(30)
        self.request.do_handshake()
        super().setup()

    def log_message(self, fmt, *args):
        pass

    def send_text(self, status, text, content_type="text/plain; charset=utf-8"):
        data = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True

    def do_GET(self):
        if self.demo and web_service_demo.is_page(self.path):
            calls = self.service.take_page_calls(self.path)
            with self.service.lock:
                extra_script = self.service.page_script
                extra_markup = self.service.page_markup
            self.send_text(200, web_service_demo.page(calls, extra_script, self.service.envelope.seal_url_safe,
                                                      extra_markup), "text/html; charset=utf-8")
        elif not self.qr.serve(self):
            self.send_text(404, "<html><body>no such page</body></html>", "text/html")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", errors="replace")
        # The request line as sent: the server folds leading slashes of self.path into one.
        if "//" in self.requestline.split(" ")[1]:
            self.send_text(404, "<html><body>doubled / in the path</body></html>", "text/html")
            return
        path = self.path[1:]
        if path == "__control":
            self.control(json.loads(body))
            return
        request_json = self.decode_request(body)
        self.service.record(path, request_json, "\n" in body)
        if request_json is None:
            self.send_text(400, "<html><body>bad request body</body></html>", "text/html")
            return
        self.service.note_secrets(json.loads(request_json), SECRET_REQUEST_MEMBERS)
        answer = (self.service.scripted_answer(path) or self.demo_answer(path, request_json)
                  or DEFAULT_ANSWERS.get(path))
        if answer is None:
            self.send_text(404, "<html><body>no such path</body></html>", "text/html")
            return
        time.sleep(answer.get("delay", 0))
        self.send_text(answer.get("http", 200), self.service.body_of(answer))

    def demo_answer(self, path, request_json):
        if not self.demo:
            return None
        return web_service_demo.answer(path, json.loads(request_json))

    def decode_request(self, body):
        prefix = "postData="
        if not body.startswith(prefix) or not URL_SAFE_TEXT.match(body[len(prefix):]):
            return None
        try:
            return self.service.envelope.open_url_safe(body[len(prefix):])
        except (ValueError, UnicodeDecodeError):
            return None

    def control(self, command):
        op = command.get("op")
        if op == "reset":
            self.service.reset()
            self.qr.reset()
            self.send_text(200, "{}")
        elif op in qr_pages.CONTROL_OPS:
            self.send_text(200, compact_json(self.qr.control(command)))
        elif op == "script":
            self.service.script(command)
            self.send_text(200, "{}")
        elif op == "page_calls":
            self.service.add_page_calls(command)
            self.send_text(200, "{}")
        elif op == "page_script":
            with self.service.lock:
                self.service.page_script = command["script"]
            self.send_text(200, "{}")
        elif op == "page_markup":
            with self.service.lock:
                self.service.page_markup = command["html"]
            self.send_text(200, "{}")
        elif op == "requests":
            self.send_text(200, compact_json({"requests": self.service.requests(command["path"])}))
        else:
            self.send_text(400, '{"error":"unknown op"}')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lifetime", type=float, default=300)
    parser.add_argument("--key", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--cert-key", required=True)
    parser.add_argument("--secrets", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--demo", action="store_true", help="answer sign-ins and groups as web_service_demo.py says")
    args = parser.parse_args()

    Handler.service = Service(args.key, args.secrets)
    Handler.demo = args.demo
    Handler.qr = qr_pages.QrPages(demo=args.demo)
    TlsServer.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    TlsServer.context.load_cert_chain(args.cert, args.cert_key)
    server = TlsServer(("127.0.0.1", 0), Handler)

    timer = threading.Timer(args.lifetime, lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    # Written whole, so a reader never sees half a number.
    with open(args.port_file + ".tmp", "w") as port:
        port.write(str(server.server_address[1]))
    os.replace(args.port_file + ".tmp", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
