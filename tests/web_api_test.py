"""Runs the web-service client's tests against the stand-in web service over real TLS.

The test executable gets a fresh folder with settings.ini (the stand-in's address, the test key
and the test CA), then the day's log it wrote is searched for every password, web token and
remote code that crossed the stand-in.
"""
import datetime
import glob
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
import test_ca  # noqa: E402

TEST_KEY = "TestKey_16bytes!"
HOST = "127.0.0.1"
STAND_IN = os.path.join(os.path.dirname(__file__), "peers", "web_service.py")


class WebApiClientTest(unittest.TestCase):
    exe = None

    def setUp(self):
        self.folder = peerkit.fresh_install_dir("service-web-api", [self.exe])
        peer_dir = os.path.join(self.folder, "peer")
        os.makedirs(peer_dir)
        self.secrets = os.path.join(peer_dir, "secrets.txt")
        cert = os.path.join(peer_dir, "server.pem")
        key = os.path.join(peer_dir, "server.key")
        test_ca.make_ca_and_server(HOST, os.path.join(self.folder, "ca.pem"), cert, key)
        self.service = subprocess.Popen(
            [sys.executable, STAND_IN, "--lifetime", "540", "--key", TEST_KEY, "--cert", cert,
             "--cert-key", key, "--secrets", self.secrets], stdout=subprocess.PIPE, text=True)
        port = int(self.service.stdout.readline().split()[1])
        with open(os.path.join(self.folder, "settings.ini"), "w", encoding="ascii") as ini:
            ini.write(f"[Tarvo]\nWebServiceUrl=https://{HOST}:{port}\nSharedKey={TEST_KEY}\nCaBundle=ca.pem\n")

    def tearDown(self):
        self.service.terminate()
        self.service.wait(timeout=10)

    def test_client_against_the_stand_in(self):
        exe = os.path.join(self.folder, os.path.basename(self.exe))
        run = peerkit.run_windows_program(exe, cwd=self.folder, timeout=500)
        sys.stdout.write(run.stdout.decode("utf-8", "replace"))
        self.assertEqual(0, run.returncode, run.stderr.decode("utf-8", "replace")[-4000:])
        self.assert_no_secret_in_log()

    def assert_no_secret_in_log(self):
        with open(self.secrets, encoding="utf-8") as listed:
            secrets = {line.strip() for line in listed if line.strip()}
        # The tests sign in with passwords and get tokens and codes: the check must have something to find.
        for expected in ("FixturePassword1", "FixtureWebToken7", "SrvMach01", "CliMach01"):
            self.assertIn(expected, secrets)
        today = datetime.date.today().strftime("%Y%m%d")
        logs = glob.glob(os.path.join(self.folder, "log", f"*{today}.log"))
        self.assertTrue(logs)
        for path in logs:
            with open(path, "rb") as log:
                text = log.read()
            self.assertNotIn(b"postData=", text)
            for secret in secrets:
                for encoding in ("utf-8", "gbk"):
                    self.assertNotIn(secret.encode(encoding), text, f"{secret} reached {path}")


if __name__ == "__main__":
    WebApiClientTest.exe = sys.argv.pop(1)
    unittest.main()
