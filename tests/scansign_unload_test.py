"""scansign.dll is freed by its caller right after each press. It stays mapped all the same: the
OpenSSL inside it pins it at its first initialisation, since OpenSSL leaves its exit handlers with
the process's C runtime. So a name lookup of its page that libcurl leaves running when a press ends
must return into mapped code, and presses must not pile up libcurl's global state.

The test runs with name lookups that hang (held_lookups): the stand-in name server holds every
query until the test lets it answer."""
import os
import sys
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from held_lookups import HoldingNameServer, run_in_own_namespaces  # noqa: E402

PROBE = os.path.join(peerkit.BINARY_DIR, "tests", "ScansignUnloadProbe.exe")
LIBRARY = os.path.join(peerkit.BINARY_DIR, "qrsignin", "scansign.dll")


class ScansignUnloadTest(unittest.TestCase):
    def setUp(self):
        self.folder = peerkit.fresh_install_dir("scansign-unload", [PROBE, LIBRARY])

    def press(self, mode, account_url):
        with open(os.path.join(self.folder, "settings.ini"), "w") as f:
            f.write(f"[Tarvo]\nAccountUrl={account_url}\nPortalUrl=https://127.0.0.1:9/portal\n")
        result = peerkit.run_windows_program(os.path.join(self.folder, "ScansignUnloadProbe.exe"), [mode],
                                             cwd=self.folder, timeout=90)
        return result.returncode, result.stdout.decode("utf-8", "replace").strip()

    def test_presses_do_not_pile_up_libcurls_global_state(self):
        code, output = self.press("refused", "https://127.0.0.1:9/account")
        self.assertEqual(0, code, output)
        first, second = output.split("=")[1].split(",")
        self.assertEqual(first, second, "each press started Windows Sockets once more")

    def test_lookup_still_running_when_the_library_is_freed(self):
        server = HoldingNameServer(self.folder)
        pressed = threading.Event()
        freed = os.path.join(self.folder, "library-freed")

        def release_once_freed():
            if peerkit.wait_until(lambda: os.path.exists(freed) or pressed.is_set(), 90) and os.path.exists(freed):
                server.released.set()

        releaser = threading.Thread(target=release_once_freed)
        releaser.start()
        try:
            code, output = self.press("hung", "https://qr-account.tarvo-test/account")
        finally:
            pressed.set()
            releaser.join()
            server.close()
        self.assertEqual(0, code, output)
        self.assertEqual("survived", output)


if __name__ == "__main__":
    run_in_own_namespaces(unittest.main)
