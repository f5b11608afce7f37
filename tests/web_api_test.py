"""Runs the web-service client's tests against the stand-in web service over real TLS.

The test executable gets a fresh folder with settings.ini (the stand-in's address, the test key
and the test CA); afterwards the day's log it wrote is searched for every password, web token and
remote code that crossed the stand-in.
"""
import datetime
import glob
import http.client
import os
import ssl
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from web_service import Envelope  # noqa: E402
from web_service_peer import WebServicePeer  # noqa: E402

TEST_KEY = "TestKey_16bytes!"


class WebApiClientTest(unittest.TestCase):
    exe = None

    def test_client_against_the_stand_in(self):
        folder = peerkit.fresh_install_dir("service-web-api", [self.exe])
        with WebServicePeer(folder, TEST_KEY, lifetime=540) as service:
            service.write_settings(folder)
            exe = os.path.join(folder, os.path.basename(self.exe))
            self.assertEqual(0, peerkit.run_gtest(exe, "-MissingKeyTest.*", timeout=500))
            self.assert_no_secret_in_log(folder, service.secrets())

    def test_nothing_is_posted_without_the_shared_key(self):
        folder = peerkit.fresh_install_dir("service-web-api-no-key", [self.exe])
        with WebServicePeer(folder, TEST_KEY) as service:
            with open(os.path.join(folder, "settings.ini"), "w", encoding="ascii") as ini:
                ini.write(f"[Tarvo]\nWebServiceUrl={service.url}\nCaBundle=ca.pem\n")
            exe = os.path.join(folder, os.path.basename(self.exe))
            self.assertEqual(0, peerkit.run_gtest(exe, "MissingKeyTest.*"))

    def test_the_stand_in_refuses_a_doubled_slash(self):
        """The client's tests pass only if it never joins an address with a doubled "/"."""
        folder = peerkit.fresh_install_dir("service-web-api-slash", [])
        with WebServicePeer(folder, TEST_KEY) as service:
            context = ssl.create_default_context(cafile=os.path.join(folder, "ca.pem"))
            body = "postData=" + Envelope(TEST_KEY).seal_url_safe('{"web_token":"SlashToken01"}')
            for path, status in (("/clientapi/log/num", 200), ("//clientapi/log/num", 404),
                                 ("/clientapi//log/num", 404), ("/clientapi/log/num//", 404)):
                connection = http.client.HTTPSConnection("127.0.0.1", service.port, context=context, timeout=10)
                connection.request("POST", path, body, {"Content-Type": "application/x-www-form-urlencoded"})
                self.assertEqual(status, connection.getresponse().status, path)
                connection.close()

    def assert_no_secret_in_log(self, folder, secrets):
        # The tests sign in with passwords and get tokens and codes: the check must have something to find.
        for expected in ("FixturePassword1", "FixtureWebToken7", "RefusedToken01", "SrvMach01", "CliMach01"):
            self.assertIn(expected, secrets)
        today = datetime.date.today().strftime("%Y%m%d")
        logs = glob.glob(os.path.join(folder, "log", f"*{today}.log"))
        self.assertTrue(logs)
        for path in logs:
            with open(path, "rb") as log:
                text = log.read()
            self.assertFalse(b"postData=" in text, f"a request body reached {path}")
            for secret in secrets:
                for encoding in ("utf-8", "gbk"):
                    self.assertFalse(secret.encode(encoding) in text, f"{secret} reached {path}")


if __name__ == "__main__":
    WebApiClientTest.exe = sys.argv.pop(1)
    unittest.main()
