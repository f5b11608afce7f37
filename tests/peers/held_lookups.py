"""Name lookups that hang: a test that needs them runs in network and mount namespaces of its own
(it starts itself again under `unshare`, which needs root), where /etc/resolv.conf names a stand-in
name server on 127.0.0.1 that holds every query until the test lets it answer. Wine resolves names
through the host's resolver, in the Windows program's own process."""
import fcntl
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading

INSIDE = "TARVO_HELD_LOOKUPS_NAMESPACE"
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
    of resolv.conf (not to a resolver service the machine may run), and that is the stand-in. The
    resolver gives up after 30 s."""
    for name, text in (("resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n"),
                       ("nsswitch.conf", "passwd: files\ngroup: files\nshadow: files\nhosts: files dns\n")):
        replacement = os.path.join(folder, name)
        with open(replacement, "w") as f:
            f.write(text)
        subprocess.run(["mount", "--bind", replacement, os.path.realpath("/etc/" + name)], check=True)


def run_in_own_namespaces(main):
    """Runs main() inside network and mount namespaces with the stand-in's resolver settings;
    exits as not run where the machine gives no namespaces."""
    if os.environ.get(INSIDE) != "1":
        if subprocess.run(["unshare", "--net", "--mount", "true"], stderr=subprocess.DEVNULL).returncode != 0:
            print("skipped: this machine gives no network and mount namespaces (unshare needs root)")
            sys.exit(SKIPPED)
        os.environ[INSIDE] = "1"
        os.execvp("unshare", ["unshare", "--net", "--mount", "--propagation", "private",
                              sys.executable, os.path.abspath(sys.argv[0]), *sys.argv[1:]])
    bring_loopback_up()
    with tempfile.TemporaryDirectory() as folder:
        use_stand_in_name_server(folder)
        main()


class HoldingNameServer:
    """Answers no query until released, then every held and later query with "no such name".
    Writes "query-held" into the folder once it holds one, and "answered" once it answered them;
    each name asked for is appended to "queries.txt" as a line."""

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

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def mark(self, name):
        open(os.path.join(self.folder, name), "w").close()

    @staticmethod
    def no_such_name(query):
        flags = struct.unpack("!H", query[2:4])[0]
        answer_flags = 0x8000 | (flags & 0x0100) | 0x0080 | 3  # response, recursion as asked, NXDOMAIN
        return query[:2] + struct.pack("!HHHHH", answer_flags, 1, 0, 0, 0) + query[12:]

    @staticmethod
    def asked_name(query):
        labels, at = [], 12
        while 0 < at < len(query) and query[at] and len(labels) < 128:
            labels.append(query[at + 1:at + 1 + query[at]].decode("ascii", "replace"))
            at += 1 + query[at]
        return ".".join(labels)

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
            with open(os.path.join(self.folder, "queries.txt"), "a") as names:
                names.write(self.asked_name(query) + "\n")
            self.mark("query-held")

    def close(self):
        self.stopped.set()
        self.thread.join()
        self.socket.close()
