"""Runs every stand-in that a demo console installed in --folder talks to, all on 127.0.0.1:

  web service     web_service.py --demo on a free port (https, its own test CA): demo accounts,
                  netbar groups, dashboards, the QR page, and an announced self-update
  statistics      statistics_server.py on port 8888
  gate server     gate_peer.py on port 12334: fresh performance data for every view request
  netbar agents   agent_peer.py on ports 13001 and 13101: every netbar's agent answers
  update server   http on a free port: the launcher's manifest with one file, and the console's
                  self-update package

First makes sure that no other program holds the fixed ports (the stand-ins' and the console's
own); then writes <folder>/settings.ini pointing the console at the stand-ins, prints what to try
and serves until --lifetime runs out, SIGTERM or SIGINT; every stand-in ends with it. What the
stand-ins received is kept in <folder>/peer/ (gate.jsonl, agents.jsonl, update-server.log).
"""
import argparse
import hashlib
import http.server
import io
import json
import os
import signal
import socket
import ssl
import sys
import threading
import urllib.request
import zipfile

import peerkit
import qr_pages
import web_service_demo
from web_service_peer import WebServicePeer

DEMO_KEY = "DemoKey_16bytes!"
HERE = os.path.dirname(os.path.abspath(__file__))
MANIFEST_PREFIX = "/zol/downapp/TesselMgr/"
LAUNCHER_FILE = "demo-notes.txt"
UPDATE_VERSION = "2.1.9.0"
UPDATE_FILE = "whatsnew.txt"
# Who binds each fixed port: the stand-ins, then the console itself.
FIXED_PORTS = ([(8888, "tcp", "the statistics stand-in"), (12334, "udp", "the gate stand-in"),
                (13001, "udp", "the server agent stand-in"), (13101, "udp", "the client agent stand-in")]
               + [(port, "udp", "the console's gate socket") for port in range(12301, 12306)]
               + [(port, "udp", "the console's agent command socket") for port in range(13007, 13012)])


def busy_ports():
    """The fixed ports some other program holds, as (port, protocol, who needs it)."""
    busy = []
    for port, protocol, user in FIXED_PORTS:
        kind = socket.SOCK_STREAM if protocol == "tcp" else socket.SOCK_DGRAM
        with socket.socket(socket.AF_INET, kind) as probe:
            if protocol == "tcp":
                # As the stand-in binds: a connection of an earlier run in TIME_WAIT does not count.
                probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                probe.bind(("127.0.0.1", port))
            except OSError:
                busy.append((port, protocol, user))
    return busy


class DemoWebService(WebServicePeer):
    def __init__(self, folder, lifetime):
        super().__init__(folder, DEMO_KEY, lifetime=lifetime)
        self.command.append("--demo")

    def control(self, command):
        """Sends a control operation (web_service.py) over the service's own TLS."""
        context = ssl.create_default_context(cafile=os.path.join(self.folder, "ca.pem"))
        request = urllib.request.Request(self.url + "/__control", data=json.dumps(command).encode(),
                                         method="POST")
        with urllib.request.urlopen(request, context=context, timeout=10) as answer:
            return answer.read()


def self_update_package_text():
    """What the update's one file holds."""
    return (f"Tarvo {UPDATE_VERSION} (demo)\r\nThis file came with the self-update the demo web service "
            "announced.\r\n").encode("ascii")


def self_update_package():
    """The console's update: one new file beside the installed ones."""
    package = io.BytesIO()
    with zipfile.ZipFile(package, "w") as archive:
        archive.writestr(UPDATE_FILE, self_update_package_text())
    return package.getvalue()


class UpdateServer:
    """The update-manifest server (the launcher's files) and the host of the self-update package;
    every request is noted in the log."""

    def __init__(self, log_path):
        notes = b"This file came through the upgrade launcher's manifest.\r\n"
        self.package = self_update_package()
        files = {
            MANIFEST_PREFIX + "TesselMgr.txt":
                f"[notes]\r\nmd5={hashlib.md5(notes).hexdigest()}\r\nSavePath={LAUNCHER_FILE}\r\n".encode(),
            MANIFEST_PREFIX + LAUNCHER_FILE: notes,
            "/TesselMgr.zip": self.package,
        }
        log = open(log_path, "a", encoding="utf-8")
        lock = threading.Lock()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = files.get(self.path)
                with lock:
                    log.write(f"GET {self.path} {200 if body is not None else 404}\n")
                    log.flush()
                self.send_response(200 if body is not None else 404)
                body = body if body is not None else b"no such file"
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"

    def __enter__(self):
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        return False

    def announcement(self):
        """The web service's answer to clientapi/update: this server's package, a newer version."""
        return {"json": {"status": 200, "data": {
            "msg": f"Tarvo {UPDATE_VERSION} 已发布(演示)。现在更新吗?",
            "file_md5": hashlib.md5(self.package).hexdigest(), "version": UPDATE_VERSION,
            "download": f"{self.url}/TesselMgr.zip", "force": 0}}}


def write_settings(folder, service, updates):
    base = service.url
    settings = os.path.join(folder, "settings.ini")
    # Written whole, so a console started as soon as the file appears reads all of it.
    with open(settings + ".tmp", "w", encoding="ascii") as ini:
        ini.write("[Tarvo]\n" + service.settings_lines()
                  + f"AccountUrl={base}/account\nPortalUrl={base}/portal\nProductUrl={base}/\n"
                  + f"HelpUrl={base}/help\nStatisticsHost=127.0.0.1\nGateHost=localhost\n"
                  + "GateIp=127.0.0.1\nRelayHost=localhost\nRelayIp=127.0.0.1\n"
                  + f"UpdateServerUrl={updates.url}\n")
    os.replace(settings + ".tmp", settings)


def netbar_lines():
    abnormal = set(web_service_demo.ABNORMAL_GIDS)
    lines = []
    for group in web_service_demo.GROUPS["default_group"]:
        for netbar in group["netbar_list"]:
            state = "online" if netbar["online_status"] else "offline"
            if str(netbar["gid"]) in abnormal:
                state += ", abnormal"
            lines.append(f"    {group['group_name']}  {netbar['netbar_name']} (gid {netbar['gid']}): {state}")
    return lines


def print_what_to_try(service, updates, peer_dir):
    lines = [
        "Tarvo demo: every outside service is a stand-in on 127.0.0.1",
        f"  web service {service.url}, statistics :8888, gate :12334, agents :13001/:13101, "
        f"updates {updates.url}",
        f"  what they received: {peer_dir}",
        "What to try:",
        f"  sign in by password: {web_service_demo.PASSWORD_ACCOUNT} / {web_service_demo.PASSWORD}",
        f"  sign in by SMS code: {web_service_demo.CODE_ACCOUNT} / {web_service_demo.PASSWORD}, press 获取验证码, "
        f"code {web_service_demo.SMS_CODE}",
        f"  sign in by QR: press the QR icon; the code counts as scanned after {qr_pages.DEMO_SCAN_SECONDS} s",
        "  the netbar list (search by name):",
        *netbar_lines(),
        "  a netbar's page starts the remote tools: each shows a small window with what it was asked to do",
        "  a server's performance view gets fresh figures from the gate every time the console asks",
        f"  the service announces version {UPDATE_VERSION}: answer yes to install {UPDATE_FILE} and restart",
        f"  the launcher fetched {LAUNCHER_FILE} into update\\ through its manifest",
        "  switch account from the account menu; close the main window to end the demo",
    ]
    print("\n".join(lines), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--lifetime", type=float, default=4 * 3600)
    args = parser.parse_args()

    busy = busy_ports()
    if busy:
        for port, protocol, user in busy:
            print(f"demo: port {port}/{protocol} is in use by another program; {user} needs it", file=sys.stderr)
        print("demo: stop what holds them (another demo or a test run? see `ss -tulpn`) and start again",
              file=sys.stderr)
        sys.exit(2)

    for stop in (signal.SIGTERM, signal.SIGINT):
        signal.signal(stop, lambda *_: sys.exit(0))
    peer_dir = os.path.join(args.folder, "peer")
    os.makedirs(peer_dir, exist_ok=True)
    gate_args = ["--key", DEMO_KEY, "--record", os.path.join(peer_dir, "gate.jsonl"), "--varying-data"]
    agent_args = ["--key", DEMO_KEY, "--record", os.path.join(peer_dir, "agents.jsonl")]
    with DemoWebService(args.folder, args.lifetime) as service, \
            peerkit.Peer(os.path.join(HERE, "statistics_server.py"), port=8888, lifetime=args.lifetime), \
            peerkit.Peer(os.path.join(HERE, "gate_peer.py"), gate_args, port=12334, udp=True,
                         lifetime=args.lifetime), \
            peerkit.Peer(os.path.join(HERE, "agent_peer.py"), agent_args, port=13101, udp=True,
                         lifetime=args.lifetime), \
            UpdateServer(os.path.join(peer_dir, "update-server.log")) as updates:
        service.control({"op": "script", "path": "clientapi/update", "answer": updates.announcement()})
        write_settings(args.folder, service, updates)
        print_what_to_try(service, updates, peer_dir)
        service.process.wait()


if __name__ == "__main__":
    main()
