"""Stand-in gate server: UDP on 127.0.0.1:12334.

Echoes registration probes byte for byte, reads and writes framed datagrams, records every
datagram as one JSON line in --record, and answers by server code:
- a 259 view request: 259 data (byte 26 = 1, fragment from byte 27) after --view-delay ms, with
  fresh random figures for every answer under --varying-data (the demo);
  codes starting "SILENT" get nothing, codes starting "FAILFLAG" get byte 26 = 0, and
  "FILTERTABLE" gets the scripted run of malformed and edge datagrams (see push_filter_table);
- a 260 command with CommandCode 14: after 300 ms a 260 with CommandCode 17, the request's
  type and AuthCode = the enciphered --auth-code;
- every other packet (tokens among them) is only recorded.
Replies go only to senders on 127.0.0.0/8. Stops by itself after --lifetime seconds.
"""
import argparse
import json
import random
import socket
import struct
import threading
import time

import gatecrypto

GATE_ADDRESS = ("127.0.0.1", 12334)
FRAGMENT = b'"C":"1|2|3","M":"4|5|6"'
END_OF_TABLE = b'{"CommandCode":99}'


def header(length_field, packet_type, code):
    return struct.pack("<II", length_field, packet_type) + code[:17].ljust(17, b"\0") + b"\0"


def checked_packet(packet_type, code, size):
    """A payload of size bytes whose length field is right."""
    return header(size, packet_type, code).ljust(size, b"\0")


def performance_data(code, ok=True, length_field=0, fragment=FRAGMENT):
    return header(length_field, 259, code) + (b"\x01" if ok else b"\x00") + fragment + b"\0"


def varying_fragment():
    """Thirty CPU and thirty memory figures (percent), different at every call."""
    series = ["|".join(str(random.randint(5, 95)) for _ in range(30)) for _ in range(2)]
    return f'"C":"{series[0]}","M":"{series[1]}"'.encode()


def forward(text, length_field=36):
    return header(length_field, 260, b"") + struct.pack("<I", 1) + b"\x01" + b"\0" * 4 + text + b"\0"


class Gate:
    def __init__(self, args):
        self.args = args
        self.key = args.key.encode()
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(GATE_ADDRESS)
        self.sock.settimeout(0.2)
        self.record_file = open(args.record, "a", encoding="utf-8") if args.record else None
        self.send_lock = threading.Lock()

    def record(self, entry):
        entry["time"] = time.monotonic()
        if self.record_file:
            self.record_file.write(json.dumps(entry) + "\n")
            self.record_file.flush()

    def send(self, data, peer, sock=None):
        if not peer[0].startswith("127."):
            return
        with self.send_lock:
            (sock or self.sock).sendto(data, peer)

    def later(self, delay_ms, data, peer):
        timer = threading.Timer(delay_ms / 1000.0, self.send, (data, peer))
        timer.daemon = True
        timer.start()

    def run(self):
        deadline = time.monotonic() + self.args.lifetime
        while time.monotonic() < deadline:
            try:
                data, peer = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            if data.startswith(b'{"type":"export_ip"'):
                self.on_probe(data, peer)
            else:
                self.on_datagram(data, peer)

    def on_probe(self, data, peer):
        try:
            ip = json.loads(data)["ip"]
        except (ValueError, KeyError):
            ip = None
        self.record({"kind": "probe", "from": list(peer), "ip": ip, "text": data.decode("latin-1")})
        if ip not in self.args.ignore_probe_ip:
            self.send(data, peer)

    def on_datagram(self, data, peer):
        payload = gatecrypto.unframe(data)
        if payload is None or len(payload) < 26:
            self.record({"kind": "junk", "from": list(peer), "size": len(data)})
            return
        length_field, packet_type = struct.unpack_from("<II", payload)
        code = payload[8:25].split(b"\0")[0].decode("latin-1")
        entry = {"kind": "packet", "from": list(peer), "size": len(data), "payload_len": len(payload),
                 "length_field": length_field, "type": packet_type, "code": code,
                 "byte25": payload[25], "tail": payload[26:].hex()}
        if packet_type == 260 and len(payload) > 35:
            entry["marker"] = struct.unpack_from("<I", payload, 26)[0]
            entry["json"] = payload[35:].split(b"\0")[0].decode("latin-1")
        self.record(entry)
        if packet_type == 259:
            self.on_view_request(code, peer)
        elif packet_type == 260 and "json" in entry:
            self.on_command(entry["json"], peer)

    def on_view_request(self, code, peer):
        if code.startswith("SILENT"):
            return
        if code == "FILTERTABLE":
            threading.Thread(target=self.push_filter_table, args=(peer,), daemon=True).start()
            return
        fragment = varying_fragment() if self.args.varying_data else FRAGMENT
        answer = performance_data(code.encode(), ok=not code.startswith("FAILFLAG"), fragment=fragment)
        self.later(self.args.view_delay, gatecrypto.frame(answer), peer)

    def on_command(self, text, peer):
        try:
            command = json.loads(text)
        except ValueError:
            return
        if command.get("CommandCode") != 14:
            return
        auth = gatecrypto.aes_encrypt(self.args.auth_code.encode(), self.key).decode()
        reply = json.dumps({"CommandCode": 17, "type": command.get("type", -1), "AuthCode": auth},
                           separators=(",", ":")).encode()
        self.later(300, gatecrypto.frame(forward(reply)), peer)

    def push_filter_table(self, peer):
        """In order; the console should pass on only the datagrams marked (kept)."""
        other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        other.bind(("127.0.0.1", 0))
        hole_punch = header(31, 258, b"FILTERTABLE") + b"\x01" + bytes([10, 20, 30, 40])
        table = [
            gatecrypto.frame(checked_packet(256, b"A", 24)),              # 33 bytes
            gatecrypto.frame(checked_packet(256, b"B", 1015)),            # 1024 bytes
            gatecrypto.frame(checked_packet(256, b"C", 64), marker=2),    # not marked 1
            gatecrypto.frame(checked_packet(256, b"D", 25)),              # 34 bytes, short payload
            gatecrypto.frame(header(40, 258, b"E").ljust(31, b"\0")),     # length field wrong
            gatecrypto.frame(checked_packet(300, b"F", 40)),              # unknown type
            gatecrypto.frame(checked_packet(256, b"G", 256)),             # (kept) length 256
            gatecrypto.frame(checked_packet(256, b"H", 1014)),            # (kept) 1023 bytes
            gatecrypto.frame(hole_punch),                                 # (kept)
            gatecrypto.frame(performance_data(b"FILTERTABLE", length_field=7)),  # (kept)
        ]
        for datagram in table:
            self.send(datagram, peer)
            time.sleep(0.02)
        self.send(gatecrypto.frame(checked_packet(256, b"I", 64)), peer, sock=other)  # other port
        time.sleep(0.02)
        self.send(gatecrypto.frame(forward(END_OF_TABLE, length_field=5)), peer)  # (kept)
        other.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lifetime", type=float, default=120)
    parser.add_argument("--key", required=True)
    parser.add_argument("--record")
    parser.add_argument("--ignore-probe-ip", action="append", default=[])
    parser.add_argument("--view-delay", type=int, default=0)
    parser.add_argument("--auth-code", default="987654321#Pw0rd")
    parser.add_argument("--varying-data", action="store_true")
    Gate(parser.parse_args()).run()


if __name__ == "__main__":
    main()
