"""A page served over HTTP calls the browser host's bridge and gets its answers back."""
import http.server
import os
import sys
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402

PAGE = """<html><head><meta charset="utf-8"><title>Bridge</title></head><body>
<script>
var answers = [];
answers.push('sync:' + ZAVorEvu.SendCPPTask('GetInfo', '{"k":1}'));
var posted = ZAVorEvu.PostCPPTask('Work', '{"n":2}', function done() { answers.push('async:' + arguments.length); });
answers.push('posted:' + posted);
</script></body></html>""".encode("utf-8")


class PageHandler(http.server.BaseHTTPRequestHandler):
    requests = []

    def do_GET(self):
        PageHandler.requests.append(self.path)
        if self.path == "/bridge.html":
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(PAGE)))
            self.end_headers()
            self.wfile.write(PAGE)
        else:
            body = b"<html><head><title>Missing</title></head><body>missing</body></html>"
            self.send_response(404)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    def log_message(self, *args):
        pass


class BridgePageTest(unittest.TestCase):
    exe = None

    def test_page_calls_reach_the_host_and_answers_reach_the_page(self):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PageHandler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        stopper = threading.Timer(120, server.shutdown)
        stopper.start()
        try:
            url = "http://127.0.0.1:%d" % server.server_address[1]
            # Its output goes through a file: Wine's helpers that a first run starts would hold a pipe.
            failed = peerkit.run_gtest(self.exe, env={"TARVO_BRIDGE_PAGE_URL": url}, timeout=90)
        finally:
            stopper.cancel()
            server.shutdown()
        self.assertEqual(0, failed)
        self.assertEqual(["/bridge.html", "/missing.html"], PageHandler.requests)


if __name__ == "__main__":
    BridgePageTest.exe = sys.argv.pop(1)
    unittest.main()
