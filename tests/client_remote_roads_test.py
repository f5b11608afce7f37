"""Runs the main window's client remote roads from a fresh folder beside the stand-in gate, web
service, agents and statistics server, with the stand-in tools as "tvnviewer.exe" and
"vorpa\\vorpaclient.exe"; the stand-in gate records what it got in "gate.jsonl" beside the test.

Afterwards: the gate got each command 14 exactly as the console writes it, and no remote code,
password or web token that crossed the stand-ins reached the day's log.
"""
import datetime
import glob
import json
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from web_service_peer import WebServicePeer  # noqa: E402

TEST_KEY = "TestKey_16bytes!"
AUTH_CODE = "987654321#Pw0rd"
PEERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers")
PROBE = os.path.join(peerkit.BINARY_DIR, "tests", "RemoteToolProbe.exe")
LIFETIME = 280


class ClientRemoteRoadsTest(unittest.TestCase):
    exe = None

    def setUp(self):
        neighbours = [os.path.join(os.path.dirname(self.exe), name) for name in ("KQCEF2.dll", "libcef.dll")]
        self.app = peerkit.fresh_install_dir(
            "client-remote-roads", [self.exe] + [path for path in neighbours if os.path.exists(path)])
        os.makedirs(os.path.join(self.app, "vorpa"))
        shutil.copy2(PROBE, os.path.join(self.app, "tvnviewer.exe"))
        shutil.copy2(PROBE, os.path.join(self.app, "vorpa", "vorpaclient.exe"))
        self.gate_record = os.path.join(self.app, "gate.jsonl")

    def test_client_roads(self):
        with WebServicePeer(self.app, TEST_KEY, lifetime=LIFETIME) as service, \
                peerkit.Peer(os.path.join(PEERS, "gate_peer.py"),
                             ["--key", TEST_KEY, "--record", self.gate_record, "--auth-code", AUTH_CODE],
                             port=12334, udp=True, lifetime=LIFETIME), \
                peerkit.Peer(os.path.join(PEERS, "agent_peer.py"), ["--key", TEST_KEY],
                             port=13101, udp=True, lifetime=LIFETIME), \
                peerkit.Peer(os.path.join(PEERS, "statistics_server.py"), port=8888, lifetime=LIFETIME):
            service.write_settings(self.app, "StatisticsHost=127.0.0.1\nRelayIp=127.0.0.8\nGateIp=127.0.0.1\n")
            exe = os.path.join(self.app, os.path.basename(self.exe))
            self.assertEqual(0, peerkit.run_gtest(exe, timeout=LIFETIME - 30))
            secrets = service.secrets()
        self.assert_requests_as_written()
        self.assert_no_secret_in_log(secrets | {AUTH_CODE, "Pw0rd", "CliPass77"})

    def assert_requests_as_written(self):
        with open(self.gate_record, encoding="utf-8") as lines:
            commands = [entry["json"] for entry in map(json.loads, lines) if entry.get("type") == 260]
        for tool_type in (2, 3, 4):
            self.assertIn(f'{{"CommandCode":14,"ip":"127.0.0.1","type":{tool_type}}}', commands)

    def assert_no_secret_in_log(self, secrets):
        today = datetime.date.today().strftime("%Y%m%d")
        logs = glob.glob(os.path.join(self.app, "log", f"*{today}.log"))
        self.assertTrue(logs)
        text = b"".join(open(path, "rb").read() for path in logs)
        self.assertIn("[GataServer]控制台收到客户端转发远程码消息!".encode("gbk"), text)
        peerkit.assert_no_secrets(self, text, secrets)


if __name__ == "__main__":
    ClientRemoteRoadsTest.exe = sys.argv.pop(1)
    unittest.main()
