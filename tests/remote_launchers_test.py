"""Runs the server remote launchers' tests against the stand-in web service, the stand-in agents
and the stand-in statistics server, with the stand-in tools in place of the remote tools.

The test executable runs as R:\\app\\<name>.exe from a drive of its own (a folder of the build
tree), so the Remote Desktop file it writes in the root of its drive stays inside that folder.
Afterwards the agents' records show the probe's argument order, and the day's log is searched
for every password and remote code that crossed the stand-in service.
"""
import datetime
import json
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from web_service_peer import WebServicePeer  # noqa: E402

TEST_KEY = "TestKey_16bytes!"
PEERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers")
PROBE = os.path.join(peerkit.BINARY_DIR, "tests", "RemoteToolProbe.exe")
DRIVE = "r:"


class RemoteLaunchersTest(unittest.TestCase):
    exe = None

    def setUp(self):
        self.drive = os.path.join(peerkit.BINARY_DIR, "test-installs", "remote-launchers-drive")
        shutil.rmtree(self.drive, ignore_errors=True)
        self.app = os.path.join(self.drive, "app")
        os.makedirs(os.path.join(self.app, "vorpa"))
        shutil.copy2(self.exe, self.app)
        shutil.copy2(PROBE, os.path.join(self.app, "tvnviewer.exe"))
        shutil.copy2(PROBE, os.path.join(self.app, "vorpa", "vorpaclient.exe"))
        self.link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", DRIVE)
        if os.path.lexists(self.link):
            os.remove(self.link)
        os.symlink(self.drive, self.link)
        self.agent_record = os.path.join(tempfile.mkdtemp(), "agents.jsonl")

    def tearDown(self):
        os.remove(self.link)

    def test_launchers_against_the_stand_ins(self):
        with WebServicePeer(self.app, TEST_KEY, lifetime=540) as service, \
                peerkit.Peer(os.path.join(PEERS, "agent_peer.py"),
                             ["--key", TEST_KEY, "--record", self.agent_record],
                             port=13001, udp=True, lifetime=540), \
                peerkit.Peer(os.path.join(PEERS, "statistics_server.py"), port=8888, lifetime=540):
            service.write_settings(self.app, "StatisticsHost=127.0.0.1\nRelayIp=127.0.0.8\n")
            self.assertEqual(0, self.run_from_drive(), "the launcher tests failed")
            secrets = service.secrets()
        self.assert_probes_in_signature_order()
        self.assert_no_secret_in_log(secrets | {"VorpaCode42"})

    def run_from_drive(self):
        with tempfile.TemporaryFile() as output:
            code = subprocess.run([peerkit.WINE64, f"{DRIVE.upper()}\\app\\{os.path.basename(self.exe)}"],
                                  cwd=self.app, timeout=500, stdout=output, stderr=subprocess.STDOUT).returncode
            output.seek(0)
            sys.stdout.write(output.read().decode("utf-8", "replace"))
        return code

    def assert_probes_in_signature_order(self):
        with open(self.agent_record, encoding="utf-8") as lines:
            records = [json.loads(line) for line in lines]
        relayed = [r["text"] for r in records if r["gid"] == "silent"]
        self.assertTrue(relayed)
        for text in relayed:
            self.assertEqual('{"CommandCode":3,"NetBarGid":"silent","ServerCode":"reach-enc","Type":2}', text)

    def assert_no_secret_in_log(self, secrets):
        for expected in ("SrvMachine01", "SrvPass", "Srv Pass03"):
            self.assertIn(expected, secrets)
        today = datetime.date.today().strftime("%Y%m%d")
        logs = glob.glob(os.path.join(self.app, "log", f"*{today}.log"))
        self.assertTrue(logs)
        text = b"".join(open(path, "rb").read() for path in logs)
        self.assertIn("[KQvnc]远程参数不合法[password]".encode("gbk"), text)
        self.assertIn("[KQvnc]远程参数过长".encode("gbk"), text)
        peerkit.assert_no_secrets(self, text, secrets)


if __name__ == "__main__":
    RemoteLaunchersTest.exe = sys.argv.pop(1)
    unittest.main()
