"""Runs a scenario program of the remote library against one stand-in peer.

The program runs from a fresh folder beside a copy of the remote tests' settings.ini, which
points every peer at 127.0.0.1; the peer records what it received as JSON lines.
"""
import configparser
import json
import os
import tempfile

import peerkit

REMOTE_DIR = os.path.join(peerkit.BINARY_DIR, "remote")
SETTINGS = os.path.join(REMOTE_DIR, "settings.ini")
PEERS_DIR = os.path.dirname(__file__)


def shared_key():
    settings = configparser.ConfigParser()
    settings.read(SETTINGS)
    return settings["Tarvo"]["SharedKey"]


def run(program, peer, peer_args, port, timeout):
    """(the program's CompletedProcess, the peer's records)."""
    folder = peerkit.fresh_install_dir(program, [os.path.join(REMOTE_DIR, program + ".exe"), SETTINGS])
    record = os.path.join(tempfile.mkdtemp(), "record.jsonl")
    args = ["--key", shared_key(), "--record", record, *peer_args]
    with peerkit.Peer(os.path.join(PEERS_DIR, peer), args, port=port, udp=True, lifetime=timeout + 30):
        completed = peerkit.run_windows_program(os.path.join(folder, program + ".exe"), cwd=folder,
                                                timeout=timeout)
    with open(record, encoding="utf-8") as lines:
        return completed, [json.loads(line) for line in lines]
