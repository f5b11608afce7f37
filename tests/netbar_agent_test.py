"""The netbar-agent command against the stand-in agents."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import scenariokit  # noqa: E402


class NetbarAgentTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program, cls.records = scenariokit.run("remote_AgentScenarios", "agent_peer.py", [],
                                                   port=13101, timeout=100)

    def commands(self, gid):
        return [r for r in self.records if r["gid"] == gid]

    def test_scenarios_pass(self):
        self.assertEqual(0, self.program.returncode, self.program.stdout.decode("gbk", "replace"))

    def test_every_command_is_exact_json_sent_three_times(self):
        self.assertTrue(self.records)
        for record in self.records:
            self.assertTrue(record["valid"], record)
            self.assertFalse(record["trailing_zero"], record)
            self.assertEqual("127.0.0.1", record["from"][0])
            self.assertIn(record["from"][1], range(13007, 13012))
        gids = {r["gid"] for r in self.records}
        for gid in gids:
            self.assertEqual(0, len(self.commands(gid)) % 3, gid)

    def test_type_selects_port_and_server_code(self):
        both = self.commands("reach-enc")
        self.assertEqual([13001] * 3 + [13101] * 3, [r["port"] for r in both])
        self.assertEqual('{"CommandCode":3,"NetBarGid":"reach-enc","ServerCode":"SRV-2","Type":2}', both[0]["text"])
        self.assertEqual('{"CommandCode":3,"NetBarGid":"reach-enc","ServerCode":"","Type":3}', both[3]["text"])

    def test_quotes_cannot_change_the_command(self):
        injected = self.commands('","Type":9,"x":"')
        self.assertEqual(3, len(injected))
        self.assertEqual(2, json.loads(injected[0]["text"])["Type"])
        self.assertEqual('SRV"2', json.loads(injected[0]["text"])["ServerCode"])

    def test_other_types_send_nothing(self):
        for gid in ("type-0", "type-1", "type-4", "type--1"):
            self.assertEqual([], self.commands(gid), gid)

    def test_addresses_that_are_no_plain_dotted_ipv4_send_nothing(self):
        self.assertEqual([], self.commands("not-dotted"))
        self.assertEqual(3, len(self.commands("reach-dotted")))

    def test_held_local_ports(self):
        self.assertEqual([13009] * 3, [r["from"][1] for r in self.commands("from-13009")])
        self.assertEqual([], self.commands("no-port"))


if __name__ == "__main__":
    unittest.main()
