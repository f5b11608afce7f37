"""scansign.dll is freed by its caller right after each press. It stays mapped all the same: the
OpenSSL inside it pins it at its first initialisation, since OpenSSL leaves its exit handlers with
the process's C runtime. So a name lookup of its page that libcurl leaves running when a press ends
must return into mapped code, and presses must not pile up libcurl's global state.

The test runs in network and mount namespaces of its own (it starts itself again under `unshare`,
which needs root): there /etc/resolv.conf names a stand-in name server on 127.0.0.1 that holds
every query until the test lets it answer. Wine resolves names through the host's resolver, in
the Windows program's own process."""
import fcntl
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402

PROBE = os.path.join(peerkit.BINARY_DIR, "tests", "ScansignUnloadProbe.exe")
LIBRARY = os.path.join(peerkit.BINARY_DIR, "qrsignin", "scansign.dll")
INSIDE = "TARVO_SCANSIGN_UNLOAD_NAMESPACE"
# ctest counts this exit code as a test not run.
SKIPPED = 77
SIOCGIFFLAGS, SIOCSIFFLAGS, IFF_UP = 0x8913, 0x8914, 0x1


def bring_loopback_up():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as control:
        request = struct.pack("16sh", b"lo", 0)
        flags = struct.unpack("16sh", fcntl.ioctl(control, SIOCGIFFLAGS, request))[1]
        fcntl.ioctl(control, SIOCSIFFLAGS, struct.pack("16sh", b"lo", flags | IFF_UP))


def use_stand_in_name_server(folder):
    """Only this mount namespace sees the replaced resolver settings: names go to the name server
    of resolv.conf (not to a resolver service the machine may run), and that is the stand-in."""
    for name, text in (("resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n"),
                       ("nsswitch.conf", "passwd: files\ngroup: files\nshadow: files\nhosts: files dns\n")):
        replacement = os.path.join(folder, name)
        with open(replacement, "w") as f:
            f.write(text)
        subprocess.run(["mount", "--bind", replacement, os.path.realpath("/etc/" + name)], check=True)


class HoldingNameServer:
    """Answers no query until released, then every held and later query with "no such name".
    Writes "query-held" into the folder once it holds one, and "answered" once it answered them."""

    def __init__(self, folder):
        self.folder = folder
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", 53))
        self.socket.settimeout(0.2)
        self.held = []
        self.released = threading.Event()
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def mark(self, name):
        open(os.path.join(self.folder, name), "w").close()

    @staticmethod
    def no_such_name(query):
        flags = struct.unpack("!H", query[2:4])[0]
        answer_flags = 0x8000 | (flags & 0x0100) | 0x0080 | 3  # response, recursion as asked, NXDOMAIN
        return query[:2] + struct.pack("!HHHHH", answer_flags, 1, 0, 0, 0) + query[12:]

    def serve(self):
        while not self.stopped.is_set():
            if self.released.is_set() and self.held:
                for query, sender in self.held:
                    self.socket.sendto(self.no_such_name(query), sender)
                self.held = []
                self.mark("answered")
            try:
                query, sender = self.socket.recvfrom(4096)
            except socket.timeout:
                continue
            self.held.append((query, sender))
            self.mark("query-held")

    def close(self):
        self.stopped.set()
        self.thread.join()
        self.socket.close()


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


def main():
    if os.environ.get(INSIDE) != "1":
        if subprocess.run(["unshare", "--net", "--mount", "true"], stderr=subprocess.DEVNULL).returncode != 0:
            print("skipped: this machine gives no network and mount namespaces (unshare needs root)")
            sys.exit(SKIPPED)
        os.environ[INSIDE] = "1"
        os.execvp("unshare", ["unshare", "--net", "--mount", "--propagation", "private",
                              sys.executable, os.path.abspath(__file__), *sys.argv[1:]])
    bring_loopback_up()
    with tempfile.TemporaryDirectory() as folder:
        use_stand_in_name_server(folder)
        unittest.main()


if __name__ == "__main__":
    main()
