"""Stand-in HTTP and HTTPS server for the transfer tests.

Makes a test CA and server certificates at start, then serves on 127.0.0.1 (ephemeral ports):
  http        plain HTTP
  https       TLS with a certificate for 127.0.0.1 and localhost, issued by the test CA
  wrong_host  TLS with a certificate for another host name, issued by the test CA
  unknown_ca  TLS with a certificate for 127.0.0.1 issued by a CA nobody trusts
Writes <dir>/ca.pem (the test CA) and then <dir>/peer.json (the base addresses) into --dir.

Paths (the same on every server; every request is counted under its path):
  /echo/...             200, body "<method> <path>\\n<request body>"
  /flaky/<id>           500 "fail-1" the first time, then 200 "ok-<n>"
  /fail/<id>            500 "fail-<n>"
  /missing/<id>         404 "no such file"
  /redirect/<n>/<id>    302 to /redirect/<n-1>/<id>; /redirect/0/<id> is 200 "arrived"
  /to-http/<id>         302 to the plain HTTP server's /echo/<id>
  /stall                200 "late" after 8 s
  /files/<name>         200 with the bytes of <dir>/<name>
  /cut/<name>           200 announcing the whole length of <dir>/<name>, then half of it and the end
  /trickle/<s>/<id>     200 announcing 1 MB, then 2 KB a second (never "stalled") for <s> seconds and the end
  /endless/<id>         200 without a length, then bytes as fast as they go (up to 64 MB) until the client goes
  /sent/<path>          200 with the most bytes that one /endless request of /<path> got out
  /hits/<path>          200 with the number of requests seen for /<path>
  /cookies/set?c=<v>... 200 page answering one Set-Cookie header per c parameter (URL-encoded)
  /cookies/show         200 page whose title is the request's Cookie header ("none" without one)
"""
import argparse
import datetime
import html
import http.server
import ipaddress
import json
import os
import ssl
import threading
import time
import urllib.parse

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

STALL_SECONDS = 8
TRICKLE_BYTES_PER_SECOND = 2048
TRICKLE_LENGTH = 1024 * 1024
ENDLESS_CHUNK = 64 * 1024
# Bounds a test run whose client takes it all.
ENDLESS_BYTES = 64 * 1024 * 1024


def _name(common_name):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common_name)])


def _validity(builder):
    now = datetime.datetime.now(datetime.timezone.utc)
    return builder.not_valid_before(now - datetime.timedelta(days=1)).not_valid_after(
        now + datetime.timedelta(days=2))


def make_ca(common_name):
    key = ec.generate_private_key(ec.SECP256R1())
    builder = _validity(x509.CertificateBuilder())
    cert = (builder.subject_name(_name(common_name)).issuer_name(_name(common_name))
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(digital_signature=True, content_commitment=False,
                                         key_encipherment=False, data_encipherment=False,
                                         key_agreement=False, key_cert_sign=True, crl_sign=True,
                                         encipher_only=False, decipher_only=False), critical=True)
            .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
            .sign(key, hashes.SHA256()))
    return key, cert


def make_server_cert(ca_key, ca_cert, dns_names, ips, folder, stem):
    key = ec.generate_private_key(ec.SECP256R1())
    names = [x509.DNSName(n) for n in dns_names] + [x509.IPAddress(ipaddress.ip_address(i)) for i in ips]
    builder = _validity(x509.CertificateBuilder())
    cert = (builder.subject_name(_name(dns_names[0])).issuer_name(ca_cert.subject)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .add_extension(x509.SubjectAlternativeName(names), critical=False)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(ca_key.public_key()),
                           critical=False)
            .sign(ca_key, hashes.SHA256()))
    cert_path = os.path.join(folder, stem + ".crt")
    key_path = os.path.join(folder, stem + ".key")
    with open(cert_path, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(key_path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_path, key_path)
    return context


def send_trickle(handler, body, seconds):
    """Answers 200 with body's length, then sends body a little every second for at most `seconds`
    (or until the client goes) and ends the connection."""
    handler.send_response(200)
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.close_connection = True
    end = time.monotonic() + seconds
    sent = 0
    try:
        while sent < len(body) and time.monotonic() < end:
            handler.wfile.write(body[sent:sent + TRICKLE_BYTES_PER_SECOND])
            handler.wfile.flush()
            sent += TRICKLE_BYTES_PER_SECOND
            time.sleep(1)
    except OSError:
        pass


def send_endless(handler):
    """Answers 200 without a length and sends as fast as the client takes, until it goes or
    ENDLESS_BYTES went out; returns the bytes sent."""
    handler.send_response(200)
    handler.end_headers()
    handler.close_connection = True
    chunk = b"\x5a" * ENDLESS_CHUNK
    sent = 0
    try:
        while sent < ENDLESS_BYTES:
            handler.wfile.write(chunk)
            sent += len(chunk)
    except OSError:
        pass
    return sent


class State:
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.hits = {}
        self.sent = {}
        self.http_base = ""

    def count(self, path):
        with self.lock:
            self.hits[path] = self.hits.get(path, 0) + 1
            return self.hits[path]

    def note_sent(self, path, count):
        with self.lock:
            self.sent[path] = max(self.sent.get(path, 0), count)

    def most_sent(self, path):
        with self.lock:
            return self.sent.get(path, 0)

    def seen(self, path):
        with self.lock:
            return self.hits.get(path, 0)


class Handler(http.server.BaseHTTPRequestHandler):
    def setup(self):
        if self.server.tls is not None:
            self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        super().setup()

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.answer(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.answer(self.rfile.read(length))

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def answer(self, body):
        state = self.server.state
        n = state.count(self.path)
        parts = self.path.lstrip("/").split("/")
        kind = parts[0]
        if kind == "echo":
            self.reply(200, f"{self.command} {self.path}\n".encode() + body)
        elif kind == "flaky" and n == 1:
            self.reply(500, b"fail-1")
        elif kind == "flaky":
            self.reply(200, f"ok-{n}".encode())
        elif kind == "fail":
            self.reply(500, f"fail-{n}".encode())
        elif kind == "missing":
            self.reply(404, b"no such file")
        elif kind == "redirect" and len(parts) == 3:
            hops = int(parts[1])
            if hops == 0:
                self.reply(200, b"arrived")
            else:
                self.reply(302, b"", [("Location", f"/redirect/{hops - 1}/{parts[2]}")])
        elif kind == "to-http":
            self.reply(302, b"", [("Location", f"{state.http_base}/echo/{parts[-1]}")])
        elif kind == "stall":
            time.sleep(STALL_SECONDS)
            self.reply(200, b"late")
        elif kind == "files":
            with open(os.path.join(state.folder, os.path.basename(parts[-1])), "rb") as f:
                self.reply(200, f.read())
        elif kind == "cut":
            self.reply_half()
        elif kind == "trickle" and len(parts) == 3:
            send_trickle(self, bytes(range(256)) * (TRICKLE_LENGTH // 256), float(parts[1]))
        elif kind == "endless":
            state.note_sent(self.path, send_endless(self))
        elif kind == "sent":
            self.reply(200, str(state.most_sent("/" + "/".join(parts[1:]))).encode())
        elif kind.startswith("cookies"):
            self.answer_cookies()
        elif kind == "hits":
            self.reply(200, str(state.seen("/" + "/".join(parts[1:]))).encode())
        else:
            self.reply(400, b"unknown path")

    def answer_cookies(self):
        address = urllib.parse.urlsplit(self.path)
        if address.path == "/cookies/set":
            values = urllib.parse.parse_qs(address.query).get("c", [])
            self.reply(200, b"<html><head><title>set</title></head><body></body></html>",
                       [("Content-Type", "text/html")] + [("Set-Cookie", v) for v in values])
        else:
            shown = html.escape(self.headers.get("Cookie", "none"))
            self.reply(200, f"<html><head><title>{shown}</title></head><body></body></html>".encode(),
                       [("Content-Type", "text/html")])

    def reply_half(self):
        with open(os.path.join(self.server.state.folder, os.path.basename(self.path)), "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[:len(body) // 2])
        self.wfile.flush()
        self.close_connection = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, state, tls):
        self.state = state
        self.tls = tls
        super().__init__(("127.0.0.1", 0), Handler)

    def handle_error(self, request, client_address):
        pass  # refused handshakes are what some tests expect


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lifetime", type=float, default=300)
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()

    ca_key, ca_cert = make_ca("Tarvo Test CA")
    other_key, other_cert = make_ca("Untrusted Test CA")
    with open(os.path.join(args.dir, "ca.pem"), "wb") as f:
        f.write(ca_cert.public_bytes(serialization.Encoding.PEM))

    state = State(args.dir)
    servers = {
        "http": Server(state, None),
        "https": Server(state, make_server_cert(ca_key, ca_cert, ["localhost"], ["127.0.0.1"],
                                                args.dir, "right-host")),
        "wrong_host": Server(state, make_server_cert(ca_key, ca_cert, ["wrong.example.test"], [],
                                                     args.dir, "wrong-host")),
        "unknown_ca": Server(state, make_server_cert(other_key, other_cert, ["localhost"], ["127.0.0.1"],
                                                     args.dir, "unknown-ca")),
    }
    bases = {}
    for kind, server in servers.items():
        scheme = "http" if server.tls is None else "https"
        bases[kind] = f"{scheme}://127.0.0.1:{server.server_address[1]}"
        threading.Thread(target=server.serve_forever, daemon=True).start()
    state.http_base = bases["http"]

    info = os.path.join(args.dir, "peer.json")
    with open(info + ".tmp", "w") as f:
        json.dump(bases, f)
    os.replace(info + ".tmp", info)
    time.sleep(args.lifetime)


if __name__ == "__main__":
    main()
