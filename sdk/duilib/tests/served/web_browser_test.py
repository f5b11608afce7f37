"""Runs the WebBrowser stand-in's served tests from an installation folder against the stand-in
HTTP/HTTPS peer, with settings.ini's CaBundle naming the peer's test CA."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.environ.get("TARVO_SOURCE_DIR", ""), "tests", "peers"))
import peerkit  # noqa: E402

PEER = os.path.join(peerkit.SOURCE_DIR, "tests", "peers", "http_peer.py")
REFRESH_PAGE = """<html><head><title>Refreshing</title>
<meta http-equiv="refresh" content="0; url=/redirect/1/refreshed"></head><body></body></html>"""


def main():
    exe = peerkit.install_with_settings("duilib-web-browser", sys.argv[1], "[Tarvo]\nCaBundle=ca.pem\n")
    folder = os.path.dirname(exe)
    with open(os.path.join(folder, "refresh.html"), "w", encoding="utf-8") as page:
        page.write(REFRESH_PAGE)
    with peerkit.Peer(PEER, ["--dir", folder]):
        with open(peerkit.wait_for_file(os.path.join(folder, "peer.json"))) as f:
            bases = json.load(f)
        env = {"TARVO_PEER_" + kind.upper(): base for kind, base in bases.items()}
        sys.exit(1 if peerkit.run_gtest(exe, None, env) else 0)


if __name__ == "__main__":
    main()
