"""Runs the console's self-update tests from an installation folder.

Announcements come from the stand-in web service, packages from the stand-in HTTP/HTTPS peer
(which can cut a transfer, trickle or send without end); settings.ini's CaBundle trusts the test CAs of both. A copy of the
probe program stands for the tray program that an update replaces.
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402
from web_service_peer import WebServicePeer  # noqa: E402

TEST_KEY = "TestKey_16bytes!"
PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers", "http_peer.py")
PROBE = os.path.join(peerkit.BINARY_DIR, "foundation", "TarvoProbe.exe")


def main():
    exe = sys.argv[1]
    folder = peerkit.fresh_install_dir("service-self-update", [exe, PROBE])
    packages = os.path.join(folder, "packages")
    os.makedirs(packages)
    with WebServicePeer(folder, TEST_KEY, lifetime=400) as service, \
            peerkit.Peer(PEER, ["--dir", packages], lifetime=400):
        with open(peerkit.wait_for_file(os.path.join(packages, "peer.json"))) as f:
            bases = json.load(f)
        with open(os.path.join(folder, "ca.pem"), "ab") as trusted, \
                open(os.path.join(packages, "ca.pem"), "rb") as package_ca:
            trusted.write(package_ca.read())
        # Download limits short enough for a trickling or endless package to show them.
        service.write_settings(folder, "DownloadTimeLimit=8\nDownloadSizeLimit=32\n")
        env = {"TARVO_PEER_" + kind.upper(): base for kind, base in bases.items()}
        failed = peerkit.run_gtest(os.path.join(folder, os.path.basename(exe)), env=env, timeout=360)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
