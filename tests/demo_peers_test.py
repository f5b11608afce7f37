"""The demo's stand-ins (tests/peers/demo_peers.py): settings.ini points at services that answer,
the launcher's manifest and the announced self-update hold what they promise, every stand-in ends
with the demo, and a fixed port held by another program stops the demo with its name. The demo
script (scripts/demo.sh) stopped by SIGTERM or Ctrl-C leaves neither a stand-in nor a console."""
import configparser
import hashlib
import io
import json
import os
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from demo_peers import busy_ports  # noqa: E402
from web_service import Envelope  # noqa: E402

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers", "demo_peers.py")
DEMO_SCRIPT = os.path.join(peerkit.SOURCE_DIR, "scripts", "demo.sh")
MANIFEST = "/zol/downapp/TesselMgr/TesselMgr.txt"
REMOTE_TOOL = os.path.join(peerkit.BINARY_DIR, "tests", "RemoteToolProbe.exe")
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
CONSOLE_VERSION = (2, 1, 8, 8)


def start_demo(folder):
    return subprocess.Popen([sys.executable, SCRIPT, "--folder", folder, "--lifetime", "120"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def pe_subsystem(path):
    """The Subsystem field of a PE file's optional header."""
    with open(path, "rb") as image:
        data = image.read(4096)
    header = int.from_bytes(data[0x3C:0x40], "little")
    if data[header:header + 4] != b"PE\0\0":
        raise ValueError(f"{path} is not a PE file")
    optional_header = header + 24
    return int.from_bytes(data[optional_header + 68:optional_header + 70], "little")


def get(url):
    with urllib.request.urlopen(url, timeout=10) as answer:
        return answer.read()


class DemoPeersTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()

    def test_stand_ins_answer_as_settings_say_and_end_with_the_demo(self):
        demo = start_demo(self.folder)
        try:
            peerkit.wait_for_file(os.path.join(self.folder, "settings.ini"))
            settings = configparser.ConfigParser(interpolation=None)
            settings.optionxform = str
            settings.read(os.path.join(self.folder, "settings.ini"))
            tarvo = settings["Tarvo"]
            self.assertEqual("127.0.0.1", tarvo["StatisticsHost"])
            self.assertEqual(b"ERROR_PUT_SUCCESS", get("http://127.0.0.1:8888/opt=put"))
            self.check_launcher_manifest(tarvo["UpdateServerUrl"])
            self.check_announced_update(tarvo)
            self.assertTrue(peerkit.wait_for_port(12334, udp=True, timeout=1))
            self.assertTrue(peerkit.wait_for_port(13001, udp=True, timeout=1))
        finally:
            demo.send_signal(signal.SIGTERM)
            output, _ = demo.communicate(timeout=30)
        self.assertIn("13800000000", output)
        for port, kind in ((8888, socket.SOCK_STREAM), (12334, socket.SOCK_DGRAM), (13001, socket.SOCK_DGRAM),
                           (13101, socket.SOCK_DGRAM)):
            with socket.socket(socket.AF_INET, kind) as again:
                if kind == socket.SOCK_STREAM:
                    again.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                again.bind(("127.0.0.1", port))  # free again: the stand-in ended

    def check_launcher_manifest(self, base):
        manifest = configparser.ConfigParser(interpolation=None)
        manifest.read_string(get(base + MANIFEST).decode("ascii"))
        self.assertTrue(manifest.sections())
        for name in manifest.sections():
            entry = manifest[name]
            data = get(base + os.path.dirname(MANIFEST) + "/" + entry["SavePath"].replace("\\", "/"))
            self.assertEqual(entry["md5"].lower(), hashlib.md5(data).hexdigest(), name)

    def check_announced_update(self, tarvo):
        envelope = Envelope(tarvo["SharedKey"])
        body = "postData=" + envelope.seal_url_safe(json.dumps({"version": "2.1.8.8"}))
        context = ssl.create_default_context(cafile=os.path.join(self.folder, tarvo["CaBundle"]))
        request = urllib.request.Request(tarvo["WebServiceUrl"] + "/clientapi/update", data=body.encode(),
                                         method="POST")
        with urllib.request.urlopen(request, context=context, timeout=10) as answer:
            data = json.loads(envelope.open_url_safe(answer.read().decode("ascii")))["data"]
        self.assertGreater(tuple(int(part) for part in data["version"].split(".")), CONSOLE_VERSION)
        self.assertTrue(data["msg"])
        package = get(data["download"])
        self.assertEqual(data["file_md5"], hashlib.md5(package).hexdigest())
        with zipfile.ZipFile(io.BytesIO(package)) as archive:
            self.assertTrue(archive.namelist())

    def test_a_held_fixed_port_stops_the_demo_and_is_named(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as holder:
            holder.bind(("127.0.0.1", 12334))
            demo = start_demo(self.folder)
            _, errors = demo.communicate(timeout=30)
        self.assertEqual(2, demo.returncode)
        self.assertIn("12334/udp", errors)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "settings.ini")))



class DemoScriptTest(unittest.TestCase):
    """The demo runs in a prefix of its own (build/wineprefix-demo): stopping it ends that prefix's
    programs."""

    def test_the_remote_tools_stand_in_is_a_window_program(self):
        # A console program would open a console window beside the request window it shows.
        self.assertEqual(IMAGE_SUBSYSTEM_WINDOWS_GUI, pe_subsystem(REMOTE_TOOL))

    def test_stopping_the_demo_ends_its_console_and_stand_ins(self):
        env = dict(os.environ, BUILD_DIR=peerkit.BINARY_DIR)
        env.pop("DISPLAY", None)
        demo_folder = os.path.join(peerkit.BINARY_DIR, "demo").lower()
        for name, stop in (("SIGTERM", lambda demo: demo.send_signal(signal.SIGTERM)),
                           ("Ctrl-C", lambda demo: os.killpg(demo.pid, signal.SIGINT))):
            with self.subTest(name), tempfile.TemporaryFile() as output:
                demo = subprocess.Popen(["bash", DEMO_SCRIPT], env=env, start_new_session=True, stdout=output,
                                        stderr=subprocess.STDOUT)
                try:
                    self.assertTrue(self.wait_for_console(demo_folder), "the demo's console did not start")
                    stop(demo)
                    demo.wait(timeout=60)
                finally:
                    if demo.poll() is None:
                        os.killpg(demo.pid, signal.SIGKILL)
                        demo.wait()
                output.seek(0)
                shown = output.read().decode("utf-8", "replace")
                self.assertEqual({}, self.demo_consoles(demo_folder), shown)
                self.assertEqual([], busy_ports(), shown)

    @staticmethod
    def demo_consoles(demo_folder):
        return {pid: words for pid, words in peerkit.running_windows_programs("TesselMgr.exe").items()
                if demo_folder in words[0].replace("\\", "/").lower()}

    def wait_for_console(self, demo_folder, timeout=180):
        """Whether the console started from the demo's folder (the first run makes the prefix)."""
        deadline = time.monotonic() + timeout
        while not self.demo_consoles(demo_folder) and time.monotonic() < deadline:
            time.sleep(0.5)
        return bool(self.demo_consoles(demo_folder))


if __name__ == "__main__":
    unittest.main()
