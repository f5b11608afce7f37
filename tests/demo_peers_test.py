"""The demo's stand-ins (tests/peers/demo_peers.py): settings.ini points at services that answer,
the launcher's manifest and the announced self-update hold what they promise, every stand-in ends
with the demo, and a fixed port held by another program stops the demo with its name."""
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
import unittest
import urllib.request
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from web_service import Envelope  # noqa: E402

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers", "demo_peers.py")
MANIFEST = "/zol/downapp/TesselMgr/TesselMgr.txt"
CONSOLE_VERSION = (2, 1, 8, 8)


def start_demo(folder):
    return subprocess.Popen([sys.executable, SCRIPT, "--folder", folder, "--lifetime", "120"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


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


if __name__ == "__main__":
    unittest.main()
