"""Runs the page link tests against a page with relative links that the stand-in HTTP peer serves."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.environ.get("TARVO_SOURCE_DIR", ""), "tests", "peers"))
import peerkit  # noqa: E402

PEER = os.path.join(peerkit.SOURCE_DIR, "tests", "peers", "http_peer.py")
PAGES = {
    "links.html": """<!DOCTYPE html><html><head><title>Links</title></head><body>
<a href="other.html">sibling</a>
<a href="./sub/./deeper/../page.html">dots</a>
<a href="../echo/up">parent</a>
<a href="/hits/files/other.html">root</a>
<a href="?page=2">query</a>
<a href="#/Dashboard">fragment</a>
<a href="//localhost:1/x">scheme-relative</a>
<a href="https://example.invalid/abs">absolute</a>
</body></html>""",
    "other.html": "<title>Other</title><h1>Other page</h1>",
}


def main():
    exe = sys.argv[1]
    library = os.path.join(os.path.dirname(exe), "libcef.dll")
    folder = peerkit.fresh_install_dir("cef-page-links", [exe, library])
    for name, text in PAGES.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as page:
            page.write(text)
    with peerkit.Peer(PEER, ["--dir", folder]):
        with open(peerkit.wait_for_file(os.path.join(folder, "peer.json"))) as f:
            bases = json.load(f)
        env = {"TARVO_PEER_HTTP": bases["http"]}
        sys.exit(1 if peerkit.run_gtest(os.path.join(folder, os.path.basename(exe)), None, env) else 0)


if __name__ == "__main__":
    main()
