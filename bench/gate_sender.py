"""Stand-in gate that blasts performance data, for GateBench: UDP on 127.0.0.1:12334.

Takes commands from 127.0.0.1 as plain datagrams:
  blast <port> <ms>   sends framed 259 data packets to 127.0.0.1:<port> as fast as it can for
                      <ms> milliseconds, then answers "done <datagrams sent>" to the commander
Everything else (the client's registration probes among it) is ignored. Stops by itself after
--lifetime seconds.
"""
import argparse
import os
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "peers"))
import gatecrypto  # noqa: E402
from gate_peer import GATE_ADDRESS, performance_data  # noqa: E402

DISTINCT_DATAGRAMS = 64
LONGEST_BLAST_MS = 10000
BATCH = 256


def blast(sock, port, ms, datagrams):
    target = ("127.0.0.1", port)
    deadline = time.monotonic() + min(ms, LONGEST_BLAST_MS) / 1000.0
    sent = 0
    while time.monotonic() < deadline:
        for i in range(BATCH):
            try:
                sock.sendto(datagrams[i % DISTINCT_DATAGRAMS], target)
                sent += 1
            except OSError:  # a full send buffer or nobody on the port yet
                pass
    return sent


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lifetime", type=float, default=300)
    args = parser.parse_args()
    datagrams = [gatecrypto.frame(performance_data(b"BENCH-SERVER")) for _ in range(DISTINCT_DATAGRAMS)]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(GATE_ADDRESS)
    sock.settimeout(0.2)
    end = time.monotonic() + args.lifetime
    while time.monotonic() < end:
        try:
            data, peer = sock.recvfrom(2048)
        except socket.timeout:
            continue
        words = data.split()
        if peer[0] != "127.0.0.1" or len(words) != 3 or words[0] != b"blast":
            continue
        sent = blast(sock, int(words[1]), int(words[2]), datagrams)
        sock.sendto(b"done %d" % sent, peer)


if __name__ == "__main__":
    main()
