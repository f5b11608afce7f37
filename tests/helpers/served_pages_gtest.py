"""Runs a browser test program from an installation folder (a copy of the program and the DLLs
beside it) whose settings.ini names the stand-in HTTP peer's test CA, with the peer's base
addresses in TARVO_PEER_* variables."""
import glob
import json
import os
import sys

sys.path.insert(0, os.path.join(os.environ.get("TARVO_SOURCE_DIR", ""), "tests", "peers"))
import peerkit  # noqa: E402

PEER = os.path.join(peerkit.SOURCE_DIR, "tests", "peers", "http_peer.py")


def main():
    exe = sys.argv[1]
    name = os.path.splitext(os.path.basename(exe))[0]
    libraries = glob.glob(os.path.join(os.path.dirname(exe), "*.dll"))
    folder = peerkit.fresh_install_dir(name, [exe] + libraries)
    with open(os.path.join(folder, "settings.ini"), "w") as f:
        f.write("[Tarvo]\nCaBundle=ca.pem\n")
    with peerkit.Peer(PEER, ["--dir", folder]):
        with open(peerkit.wait_for_file(os.path.join(folder, "peer.json"))) as f:
            bases = json.load(f)
        env = {"TARVO_PEER_" + kind.upper(): base for kind, base in bases.items()}
        sys.exit(1 if peerkit.run_gtest(os.path.join(folder, os.path.basename(exe)), None, env) else 0)


if __name__ == "__main__":
    main()
