"""Stand-in netbar agents: UDP on 127.0.0.1:13001 (server agent) and 127.0.0.1:13101 (client
agent).

Each datagram must hold the command {"CommandCode":3,"NetBarGid":...,"ServerCode":...,"Type":...}
enciphered with the shared key, exactly as a compact JSON writer puts it, with Type 2 on 13001
and 3 on 13101. Every datagram is recorded as one JSON line in --record. The first copy of a
valid command is answered by its gid:
  reach-enc     enciphered {"CommandCode":3,"result":1}
  reach-plain   "###" and the plain JSON
  wrong-code    {"CommandCode":2,"result":1}      result-0     {"CommandCode":3,"result":0}
  result-text   {"CommandCode":3,"result":"1"}     not-json     an enciphered "ok"
  bad-cipher    text that is no cipher             silent       nothing
  late          the good answer 300 ms later       other-port   the good answer from another port
  anything else the good answer, enciphered
Answers go only to senders on 127.0.0.0/8. Stops by itself after --lifetime seconds.
"""
import argparse
import json
import select
import socket
import threading
import time

import gatecrypto

AGENT_TYPES = {13001: 2, 13101: 3}
GOOD = b'{"CommandCode":3,"result":1}'
ANSWERS = {
    "wrong-code": b'{"CommandCode":2,"result":1}',
    "result-0": b'{"CommandCode":3,"result":0}',
    "result-text": b'{"CommandCode":3,"result":"1"}',
    "not-json": b"ok",
}
DUPLICATE_WINDOW_S = 1.0


def expected_text(command):
    ordered = {"CommandCode": 3, "NetBarGid": command.get("NetBarGid"),
               "ServerCode": command.get("ServerCode"), "Type": command.get("Type")}
    return json.dumps(ordered, separators=(",", ":"))


class Agents:
    def __init__(self, args):
        self.key = args.key.encode()
        self.lifetime = args.lifetime
        self.record_file = open(args.record, "a", encoding="utf-8") if args.record else None
        self.sockets = {}
        for port in AGENT_TYPES:
            sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            sock.bind(("127.0.0.1", port))
            self.sockets[port] = sock
        self.last_answered = {}

    def record(self, entry):
        if self.record_file:
            self.record_file.write(json.dumps(entry) + "\n")
            self.record_file.flush()

    def run(self):
        deadline = time.monotonic() + self.lifetime
        while time.monotonic() < deadline:
            ready, _, _ = select.select(list(self.sockets.values()), [], [], 0.2)
            for sock in ready:
                data, peer = sock.recvfrom(65536)
                self.on_datagram(sock.getsockname()[1], data, peer)

    def on_datagram(self, port, data, peer):
        plain = gatecrypto.aes_decrypt(data, self.key)
        text = plain.decode("latin-1") if plain is not None else None
        try:
            command = json.loads(text) if text is not None else None
        except ValueError:
            command = None
        valid = (isinstance(command, dict) and text == expected_text(command)
                 and command.get("Type") == AGENT_TYPES[port])
        gid = command.get("NetBarGid") if isinstance(command, dict) else None
        self.record({"port": port, "from": list(peer), "text": text, "valid": valid, "gid": gid,
                     "trailing_zero": data.endswith(b"\0")})
        if not valid or not peer[0].startswith("127."):
            return
        now = time.monotonic()
        previous = self.last_answered.get((peer, text))
        if previous is not None and now - previous < DUPLICATE_WINDOW_S:
            return
        self.last_answered[(peer, text)] = now
        self.answer(gid, self.sockets[port], peer)

    def answer(self, gid, sock, peer):
        if gid == "silent":
            return
        if gid == "reach-plain":
            sock.sendto(b"###" + GOOD, peer)
        elif gid == "bad-cipher":
            sock.sendto(b"!!not a cipher text!!", peer)
        elif gid == "late":
            timer = threading.Timer(0.3, sock.sendto, (gatecrypto.aes_encrypt(GOOD, self.key), peer))
            timer.daemon = True
            timer.start()
        elif gid == "other-port":
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as other:
                other.bind(("127.0.0.1", 0))
                other.sendto(gatecrypto.aes_encrypt(GOOD, self.key), peer)
        else:
            sock.sendto(gatecrypto.aes_encrypt(ANSWERS.get(gid, GOOD), self.key), peer)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lifetime", type=float, default=120)
    parser.add_argument("--key", required=True)
    parser.add_argument("--record")
    Agents(parser.parse_args()).run()


if __name__ == "__main__":
    main()
