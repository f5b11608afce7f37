"""Starts the stand-in web service for a test, with its own test CA, on a free port."""
import os

from cryptography.hazmat.primitives import serialization

import peerkit
from http_peer import make_ca, make_server_cert

HOST = "127.0.0.1"
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web_service.py")


class WebServicePeer(peerkit.Peer):
    """The CA goes to <folder>/ca.pem (name it as CaBundle); the server's own files and the list of
    secrets that crossed the service go to <folder>/peer/."""

    def __init__(self, folder, key, lifetime=300):
        self.folder = folder
        self.key = key
        self.peer_dir = os.path.join(folder, "peer")
        self.secrets_path = os.path.join(self.peer_dir, "secrets.txt")
        self.port_path = os.path.join(self.peer_dir, "port")
        self.port = None
        super().__init__(SCRIPT, ["--key", key, "--secrets", self.secrets_path, "--port-file", self.port_path,
                                  "--cert", os.path.join(self.peer_dir, "server.crt"),
                                  "--cert-key", os.path.join(self.peer_dir, "server.key")], lifetime=lifetime)

    def __enter__(self):
        os.makedirs(self.peer_dir, exist_ok=True)
        ca_key, ca_cert = make_ca("Tarvo Web Service Test CA")
        with open(os.path.join(self.folder, "ca.pem"), "wb") as out:
            out.write(ca_cert.public_bytes(serialization.Encoding.PEM))
        make_server_cert(ca_key, ca_cert, ["localhost"], [HOST], self.peer_dir, "server")
        open(self.secrets_path, "w").close()
        super().__enter__()
        with open(peerkit.wait_for_file(self.port_path)) as port:
            self.port = int(port.read())
        return self

    @property
    def url(self):
        return f"https://{HOST}:{self.port}"

    def settings_lines(self):
        """The settings.ini lines that point a program at this service."""
        return f"WebServiceUrl={self.url}\nSharedKey={self.key}\nCaBundle=ca.pem\n"

    def write_settings(self, folder, extra_lines=""):
        """Writes folder's settings.ini: this service's lines, then extra_lines."""
        with open(os.path.join(folder, "settings.ini"), "w", encoding="ascii") as ini:
            ini.write("[Tarvo]\n" + self.settings_lines() + extra_lines)

    def secrets(self):
        with open(self.secrets_path, encoding="utf-8") as listed:
            return {line.strip() for line in listed if line.strip()}
