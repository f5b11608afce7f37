"""The gate client against the stand-in gate: what the console sends, and what it does with
what the gate sends back."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import scenariokit  # noqa: E402

TOKEN_JSON = re.compile(r'^\{"CommandCode":31,"token":"[A-Z0-9]{16}"\}$')


class GateClientTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        ignored = ["--ignore-probe-ip", "127.0.0.2", "--ignore-probe-ip", "127.0.0.3"]
        cls.program, cls.records = scenariokit.run("remote_GateScenarios", "gate_peer.py", ignored,
                                                   port=12334, timeout=200)

    def packets(self, code, packet_type=None):
        return [r for r in self.records if r["kind"] == "packet" and r["code"] == code
                and (packet_type is None or r["type"] == packet_type)]

    def test_scenarios_pass(self):
        self.assertEqual(0, self.program.returncode, self.program.stdout.decode("gbk", "replace"))

    def test_probe_is_tried_five_times_per_address_then_the_next(self):
        def probes(ip):
            return [r for r in self.records if r["kind"] == "probe" and r["ip"] == ip]
        ignored = probes("127.0.0.2")
        self.assertEqual(5, len(ignored))
        for probe in ignored:
            self.assertEqual(12301, probe["from"][1])
            self.assertEqual('{"type":"export_ip","ip":"127.0.0.2"}', probe["text"])
        self.assertEqual(5, len(probes("127.0.0.3")))
        echoed = probes("127.0.0.1")
        self.assertGreaterEqual(len(echoed), 1)
        self.assertEqual(["127.0.0.1", 12301], echoed[0]["from"])
        gaps = [b["time"] - a["time"] for a, b in zip(ignored, ignored[1:])]
        self.assertTrue(all(1.8 < gap < 2.8 for gap in gaps), gaps)  # 1000 ms pause, 1000 ms receive

    def test_token_goes_ten_times_in_one_command(self):
        for code, sender in (("AFTER-ECHO", ["127.0.0.1", 12301]), ("AFTER-FALLBACK", None),
                             ("TOKEN-SERVER", None)):
            tokens = self.packets(code, 260)
            self.assertEqual(10, len(tokens), code)
            self.assertEqual(1, len({t["json"] for t in tokens}), "one token, sent ten times")
            for packet in tokens:
                self.assertRegex(packet["json"], TOKEN_JSON)
                self.assertEqual(36, packet["length_field"])
                self.assertEqual(len(packet["json"]) + 36, packet["payload_len"])
                self.assertEqual(1, packet["marker"])
                self.assertTrue(packet["tail"].endswith("00"))
                self.assertEqual("127.0.0.1", packet["from"][0])
                if sender:
                    self.assertEqual(sender, packet["from"])

    def test_silent_gate_gets_exactly_ten_view_requests(self):
        requests = self.packets("SILENT-0123456789", 259)
        self.assertEqual(10, len(requests))
        gaps = [b["time"] - a["time"] for a, b in zip(requests, requests[1:])]
        self.assertTrue(all(0.08 < gap < 0.4 for gap in gaps), gaps)
        for request in requests:
            self.assertEqual(68, request["size"])
            self.assertEqual(59, request["length_field"])
            self.assertEqual(0, request["byte25"])
            self.assertEqual("00" * 33, request["tail"])

    def test_answered_view_stops_early(self):
        requests = self.packets("VIEW-ANSWERED", 259)
        self.assertGreaterEqual(len(requests), 1)
        self.assertLessEqual(len(requests), 4)

    def test_answered_long_code_stops_early(self):
        requests = self.packets("LONG-ANSWERED-012", 259)  # the 17 bytes a packet carries
        self.assertGreaterEqual(len(requests), 1)
        self.assertLessEqual(len(requests), 4)

    def test_largest_payload_is_sent_whole(self):
        sizes = [r["size"] for r in self.records if r["kind"] == "packet" and r["type"] == 256]
        self.assertEqual([1008], sizes)


if __name__ == "__main__":
    unittest.main()
