"""Stand-in statistics server on 127.0.0.1:8888.

Every GET whose path does not start with "/__" is a record: it is kept (the path without its
leading "/", escapes untouched) and answered with the current answer body and status.
Control paths: /__answer/<escaped body>, /__status/<code>, /__last (the last record), /__count,
/__records (every record so far, one a line).
"""
import argparse
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PORT = 8888


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.records = []
        self.answer = "ERROR_PUT_SUCCESS"
        self.status = 200


class Handler(BaseHTTPRequestHandler):
    state = State()

    def do_GET(self):
        state = self.state
        with state.lock:
            if self.path.startswith("/__answer/"):
                state.answer = urllib.parse.unquote(self.path[len("/__answer/"):])
                self.reply(200, "ok")
            elif self.path.startswith("/__status/"):
                state.status = int(self.path[len("/__status/"):])
                self.reply(200, "ok")
            elif self.path == "/__last":
                self.reply(200, state.records[-1] if state.records else "")
            elif self.path == "/__records":
                self.reply(200, "".join(record + "\n" for record in state.records))
            elif self.path == "/__count":
                self.reply(200, str(len(state.records)))
            else:
                state.records.append(self.path[1:])
                self.reply(state.status, state.answer)

    def reply(self, status, body):
        data = body.encode("latin-1")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lifetime", type=float, default=300)
    lifetime = parser.parse_args().lifetime
    server = ThreadingHTTPServer(("127.0.0.1", PORT), Handler)
    threading.Timer(lifetime, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
