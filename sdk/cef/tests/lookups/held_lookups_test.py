"""Runs the browser layer's tests of host names that never resolve, in namespaces of their own
where the stand-in name server holds every query (tests/peers/held_lookups.py)."""
import glob
import os
import sys

sys.path.insert(0, os.path.join(os.environ.get("TARVO_SOURCE_DIR", ""), "tests", "peers"))
import peerkit  # noqa: E402
from held_lookups import HoldingNameServer, run_in_own_namespaces  # noqa: E402


def main():
    exe = sys.argv[1]
    libraries = glob.glob(os.path.join(os.path.dirname(exe), "*.dll"))
    folder = peerkit.fresh_install_dir("cef-held-lookups", [exe] + libraries)
    with HoldingNameServer(folder):
        failed = peerkit.run_gtest(os.path.join(folder, os.path.basename(exe)), None,
                                   {"TARVO_LOOKUPS_DIR": "Z:" + folder.replace("/", "\\")})
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    run_in_own_namespaces(main)
