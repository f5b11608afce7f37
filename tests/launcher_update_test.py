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
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402

LAUNCHER = os.path.join(peerkit.BINARY_DIR, "launcher", "TesselMgrLauncher.exe")
# Records its command line in "<its path>.cmdline" and, started as the launcher starts the console, ends.
PROBE = os.path.join(peerkit.BINARY_DIR, "foundation", "TarvoProbe.exe")
PREFIX = "/zol/downapp/TesselMgr/"
SERVER_LIFETIME = 240


def md5(data):
    return hashlib.md5(data).hexdigest()


class UpdateServer:
    """Serves fixed bodies under the manifest prefix on an ephemeral 127.0.0.1 port and notes each path."""

    def __init__(self, files):
        self.files = files
        self.requests = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests.append(self.path)
                body = owner.files.get(self.path)
                self.send_response(200 if body is not None else 404)
                body = body if body is not None else b"no such file"
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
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
    return run_program(["reg", "query", r"HKLM\Software\TesselSrv\Pellmor", "/v", "ServerGuid"])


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
        with open(os.path.join(self.folder, "settings.ini"), "w") as settings:
            settings.write(f"[Tarvo]\nUpdateServerUrl={self.server.url}\nSharedKey=TestKey_16bytes!\n")

    def tearDown(self):
        self.server.close()
        for link in common_desktop_links():
            os.remove(link)

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def read(self, *parts):
        with open(self.path(*parts), "rb") as f:
            return f.read()

    def run_launcher(self):
        record = self.path("TesselMgr.exe.cmdline")
        if os.path.exists(record):
            os.remove(record)
        del self.server.requests[:]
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
        self.assertIn("读取下载的配置文件项short为空.", log)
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


if __name__ == "__main__":
    unittest.main()
