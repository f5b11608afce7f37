"""Runs the HTTP transfer tests from an installation folder against the stand-in HTTP/HTTPS peer.

First with settings.ini's CaBundle naming the peer's test CA and short download limits, then with
no bundle, where only the Windows certificate store decides.
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.environ.get("TARVO_SOURCE_DIR", ""), "tests", "peers"))
import peerkit  # noqa: E402

PEER = os.path.join(peerkit.SOURCE_DIR, "tests", "peers", "http_peer.py")


def main():
    exe = sys.argv[1]
    with_bundle = peerkit.install_with_settings("foundation-http", exe, "[Tarvo]\nCaBundle=ca.pem\nDownloadTimeLimit=6\nDownloadSizeLimit=2\n")
    system_store = peerkit.install_with_settings("foundation-http-system-store", exe, "[Tarvo]\nCaBundle=\n")
    folder = os.path.dirname(with_bundle)
    # Bytes that text-mode writes or a cut-off transfer would change.
    with open(os.path.join(folder, "reference.bin"), "wb") as f:
        f.write(os.urandom(1536 * 1024) + b"\r\n\x00\n\r\x1a")
    # Beyond the 2 MB download size limit.
    with open(os.path.join(folder, "oversized.bin"), "wb") as f:
        f.write(os.urandom(3 * 1024 * 1024))

    with peerkit.Peer(PEER, ["--dir", folder]):
        with open(peerkit.wait_for_file(os.path.join(folder, "peer.json"))) as f:
            bases = json.load(f)
        env = {"TARVO_PEER_" + kind.upper(): base for kind, base in bases.items()}
        failed = peerkit.run_gtest(with_bundle, "-SystemStoreTest.*", env)
        failed |= peerkit.run_gtest(system_store, "SystemStoreTest.*", env)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
