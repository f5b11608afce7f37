"""TesselMgrLauncher.exe against a stand-in update-manifest server: first run downloads, the next
run installs what the first brought, starts the console and never replaces itself."""
import datetime
import glob
import hashlib
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from cryptography.hazmat.primitives import serialization

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from http_peer import make_ca, make_server_cert, send_endless, send_trickle  # noqa: E402

LAUNCHER = os.path.join(peerkit.BINARY_DIR, "launcher", "TesselMgrLauncher.exe")
# Records its command line in "<its path>.cmdline" and, started as the launcher starts the console, ends.
PROBE = os.path.join(peerkit.BINARY_DIR, "foundation", "TarvoProbe.exe")
CONSOLE_PROBE = os.path.join(peerkit.BINARY_DIR, "tests", "ConsoleProbe.exe")
INSTANCE_EVENT = "Global\\[KQVNCM(D14A6E02-7BC9-4E85-9F3A-51C8B20E97D6)]"
PREFIX = "/zol/downapp/TesselMgr/"
SERVER_LIFETIME = 240
# Long enough that a run without download limits would outlast the tests' checks, short enough
# that such a run still ends within run_program's time-out.
TRICKLE_SECONDS = 15


def md5(data):
    return hashlib.md5(data).hexdigest()


class UpdateServer:
    """Serves fixed bodies under the manifest prefix on an ephemeral 127.0.0.1 port and notes each path.
    Paths in `trickling` get their whole length announced and then 2 KB of the body a second, for
    at most the seconds given; paths in `endless` get bytes without end, and `sent` keeps the most
    that one such request got out. With a TLS context it serves https."""

    def __init__(self, files, tls=None):
        self.files = files
        self.requests = []
        self.trickling = {}
        self.endless = set()
        self.sent = {}
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests.append(self.path)
                body = owner.files.get(self.path)
                if body is not None and self.path in owner.trickling:
                    send_trickle(self, body, owner.trickling[self.path])
                    return
                if self.path in owner.endless:
                    owner.sent[self.path] = max(owner.sent.get(self.path, 0), send_endless(self))
                    return
                self.send_response(200 if body is not None else 404)
                body = body if body is not None else b"no such file"
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        scheme = "http"
        if tls is not None:
            self.server.socket = tls.wrap_socket(self.server.socket, server_side=True)
            scheme = "https"
        self.url = f"{scheme}://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.stopper = threading.Timer(SERVER_LIFETIME, self.server.shutdown)
        self.stopper.daemon = True
        self.stopper.start()

    def close(self):
        self.stopper.cancel()
        self.server.shutdown()
        self.server.server_close()


def section(name, digest, save_path, version=""):
    return f"[{name}]\r\nmd5={digest}\r\nSavePath={save_path}\r\nVersion={version}\r\n"


def common_desktop_links():
    prefix = os.environ["WINEPREFIX"]
    return glob.glob(os.path.join(prefix, "drive_c", "users", "Public", "Desktop", "Tarvo控制台.lnk"))


def run_program(args, cwd=None):
    """Runs a Windows program with its output in a file: Wine's helper processes started on its
    behalf may hold a pipe open long after it ended. Returns the exit code and the output."""
    with tempfile.TemporaryFile() as output:
        code = subprocess.run([peerkit.WINE64, *args], cwd=cwd, timeout=120, stdout=output,
                              stderr=subprocess.STDOUT).returncode
        output.seek(0)
        return code, output.read()


def server_guid():
    return run_program(["reg", "query", peerkit.SETTINGS_KEY, "/v", "ServerGuid"])


class LauncherUpdateTest(unittest.TestCase):
    def setUp(self):
        for link in common_desktop_links():
            os.remove(link)
        self.data = "新的数据\r\n".encode("gbk")
        self.next_launcher = b"the next launcher"
        manifest = (section("data", md5(self.data).upper(), "res/data.txt")
                    + section("self", md5(self.next_launcher), "tesselmgrLAUNCHER.exe")
                    + section("short", md5(self.data)[1:], "short.txt")
                    + section("escape", md5(self.data), "..\\outside.txt")
                    + section("corrupt", md5(b"promised"), "corrupt.txt"))
        self.server = UpdateServer({
            PREFIX + "TesselMgr.txt": manifest.encode("gbk"),
            PREFIX + "res/data.txt": self.data,
            PREFIX + "tesselmgrLAUNCHER.exe": self.next_launcher,
            PREFIX + "short.txt": self.data,
            PREFIX + "../outside.txt": self.data,
            PREFIX + "corrupt.txt": b"something else",
        })
        self.folder = peerkit.fresh_install_dir("launcher-update", [LAUNCHER])
        with open(os.path.join(self.folder, "TesselMgr.exe"), "wb") as console, open(PROBE, "rb") as probe:
            console.write(probe.read())
        self.write_settings(self.server.url)

    def tearDown(self):
        self.server.close()
        for link in common_desktop_links():
            os.remove(link)

    def write_settings(self, url, extra=""):
        """Only the keys the launcher uses: any other missing key must go unmentioned in its log."""
        with open(os.path.join(self.folder, "settings.ini"), "w") as settings:
            settings.write(f"[Tarvo]\nUpdateServerUrl={url}\nSharedKey=TestKey_16bytes!\n{extra}")

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def read(self, *parts):
        with open(self.path(*parts), "rb") as f:
            return f.read()

    def update_folder(self):
        return sorted(os.path.relpath(os.path.join(folder, name), self.path("update"))
                      for folder, _, names in os.walk(self.path("update")) for name in names)

    def run_launcher(self, server=None):
        record = self.path("TesselMgr.exe.cmdline")
        if os.path.exists(record):
            os.remove(record)
        del (server or self.server).requests[:]
        code, output = run_program([self.path("TesselMgrLauncher.exe")], cwd=self.folder)
        self.assertEqual(0, code, output)
        peerkit.wait_for_file(record)
        return self.read("TesselMgr.exe.cmdline").decode("utf-16-le")

    def log_text(self):
        today = datetime.date.today().strftime("%Y%m%d")
        return self.read("log", f"TesselMgrLauncher{today}.log").decode("gbk")

    def test_first_run_downloads_and_next_run_installs(self):
        original_launcher = self.read("TesselMgrLauncher.exe")

        command_line = self.run_launcher()
        self.assertTrue(command_line.endswith(" TesselMgrLauncher"), command_line)
        self.assertIn("TesselMgr.exe", command_line)
        self.assertEqual(self.data, self.read("update", "res", "data.txt"))
        self.assertEqual(self.next_launcher, self.read("update", "tesselmgrLAUNCHER.exe"))
        self.assertIn(PREFIX + "corrupt.txt", self.server.requests)
        self.assertFalse(os.path.exists(self.path("update", "corrupt.txt")))
        for skipped in ("short.txt", "../outside.txt"):
            self.assertNotIn(PREFIX + skipped, self.server.requests)
        self.assertFalse(os.path.exists(os.path.join(os.path.dirname(self.folder), "outside.txt")))
        self.assertFalse(os.path.exists(self.path("res", "data.txt")))
        log = self.log_text()
        self.assertIn("没有找到TesselMgr.txt文件", log)
        # The whole record: its message ends with a line feed of its own before the writer's.
        self.assertIn("  [TesselMgrLauncher] 读取下载的配置文件项short为空.\n\n", log)
        # The launcher walks no network adapter and names no setting it does not read.
        for absent in ("ip=", "mac=", "[Settings]"):
            self.assertNotIn(absent, log)
        links = common_desktop_links()
        self.assertEqual(1, len(links))
        self.assertTrue(os.path.realpath(links[0]).startswith(os.path.realpath(os.environ["WINEPREFIX"])))
        code, first_guid = server_guid()
        self.assertEqual(0, code)
        self.assertIn(b"ServerGuid", first_guid)

        self.run_launcher()
        self.assertEqual(self.data, self.read("res", "data.txt"))
        self.assertNotIn(PREFIX + "res/data.txt", self.server.requests)
        self.assertFalse(os.path.exists(self.path("update", "res", "data.txt")))
        self.assertEqual(original_launcher, self.read("TesselMgrLauncher.exe"))
        self.assertEqual(self.next_launcher, self.read("update", "tesselmgrLAUNCHER.exe"))
        self.assertEqual(first_guid, server_guid()[1])

    def test_killed_download_leaves_nothing_that_a_later_run_installs(self):
        whole = os.urandom(512 * 1024)
        self.server.files[PREFIX + "TesselMgr.txt"] = section("big", md5(whole), "big.dat").encode("gbk")
        self.server.files[PREFIX + "big.dat"] = whole
        # At 2 KB a second the transfer is surely under way when the launcher is killed.
        self.server.trickling[PREFIX + "big.dat"] = 120
        partial = self.path("update", "big.dat.part")
        launcher = subprocess.Popen([peerkit.WINE64, self.path("TesselMgrLauncher.exe")], cwd=self.folder,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 90
            while not (os.path.exists(partial) and os.path.getsize(partial) > 0):
                self.assertLess(time.monotonic(), deadline, "the launcher never wrote the partial file")
                time.sleep(0.1)
        finally:
            launcher.kill()
            launcher.wait(30)
        # Its single-instance event goes only once Wine has seen it end; a run before that would
        # take itself for a second launcher.
        code, output = run_program([CONSOLE_PROBE, "gone", INSTANCE_EVENT, "30000"], cwd=self.folder)
        self.assertEqual(0, code, "the killed launcher's instance event stayed: " + output.decode(errors="replace"))
        kept = self.read("update", "big.dat.part")
        self.assertTrue(0 < len(kept) < len(whole), len(kept))
        self.assertEqual(whole[:len(kept)], kept)
        self.assertFalse(os.path.exists(self.path("update", "big.dat")))

        del self.server.trickling[PREFIX + "big.dat"]
        self.run_launcher()
        self.assertFalse(os.path.exists(self.path("big.dat")))
        self.assertEqual(whole, self.read("update", "big.dat"))
        self.assertFalse(os.path.exists(partial))

        self.run_launcher()
        self.assertEqual(whole, self.read("big.dat"))

    def test_trickling_files_share_one_download_time_limit(self):
        self.write_settings(self.server.url, "DownloadTimeLimit=4\n")
        first, second = os.urandom(256 * 1024), os.urandom(256 * 1024)
        self.server.files[PREFIX + "TesselMgr.txt"] = (section("first", md5(first), "first.dat")
                                                       + section("second", md5(second), "second.dat")).encode("gbk")
        for name, data in (("first.dat", first), ("second.dat", second)):
            self.server.files[PREFIX + name] = data
            self.server.trickling[PREFIX + name] = TRICKLE_SECONDS

        started = time.monotonic()
        command_line = self.run_launcher()
        elapsed = time.monotonic() - started

        self.assertTrue(command_line.endswith(" TesselMgrLauncher"), command_line)
        self.assertLess(elapsed, TRICKLE_SECONDS, "the run outlasted a trickle")
        self.assertEqual(1, self.server.requests.count(PREFIX + "first.dat"), "no attempt after the limit")
        self.assertNotIn(PREFIX + "second.dat", self.server.requests, "the limit is for the whole pass")
        self.assertEqual(["TesselMgr.txt"], self.update_folder())
        log = self.log_text()
        self.assertIn(f"文件[{self.server.url}{PREFIX}first.dat]MD5不一致，下载失败", log)
        self.assertIn(f"下载时间已用完，文件{self.server.url}{PREFIX}second.dat下次再下载", log)

    def test_endless_file_is_cut_at_the_size_limit(self):
        self.write_settings(self.server.url, "DownloadSizeLimit=1\n")
        self.server.files[PREFIX + "TesselMgr.txt"] = section("endless", md5(b"x"), "endless.dat").encode("gbk")
        self.server.endless.add(PREFIX + "endless.dat")

        self.run_launcher()

        self.assertEqual(3, self.server.requests.count(PREFIX + "endless.dat"))
        # 1 MB and what the sockets' buffers took in; without the limit, 64 MB.
        self.assertLess(self.server.sent[PREFIX + "endless.dat"], 24 * 1024 * 1024)
        self.assertEqual(["TesselMgr.txt"], self.update_folder())
        self.assertIn(f"文件[{self.server.url}{PREFIX}endless.dat]MD5不一致，下载失败", self.log_text())

    def test_https_update_server_is_verified(self):
        ca_key, ca_cert = make_ca("Launcher Test CA")
        with open(self.path("ca.pem"), "wb") as ca:
            ca.write(ca_cert.public_bytes(serialization.Encoding.PEM))
        tls = make_server_cert(ca_key, ca_cert, ["localhost"], ["127.0.0.1"], self.folder, "update-server")
        other_key, other_cert = make_ca("Untrusted Test CA")
        with open(self.path("other.pem"), "wb") as other:
            other.write(other_cert.public_bytes(serialization.Encoding.PEM))
        server = UpdateServer(dict(self.server.files), tls)
        try:
            self.write_settings(server.url, "CaBundle=other.pem\n")
            self.run_launcher(server)
            self.assertEqual([], server.requests)
            self.assertFalse(os.path.exists(self.path("update", "res", "data.txt")))

            self.write_settings(server.url, "CaBundle=ca.pem\n")
            self.run_launcher(server)
            self.assertIn(PREFIX + "TesselMgr.txt", server.requests)
            self.assertEqual(self.data, self.read("update", "res", "data.txt"))
        finally:
            server.close()


if __name__ == "__main__":
    unittest.main()
