"""Runs every benchmark under Wine and prints each figure beside its floor measured in the same
run, the ratio and its target. bench/run.sh runs it on a virtual display, with the environment
of scripts/wine-env.sh and TARVO_BINARY_DIR set.

  netbar list       NetbarListBench.exe: the main window with 10,000 netbars, in 200 groups and in one;
                    then two groups of 10,000
  web round trip    WebRoundTripBench.exe against the stand-in web service
  gate path         GateBench.exe fed by gate_sender.py on the gate's fixed ports
  cold start        WindowClock.exe: the console's sign-in window against notepad's window, the
                    console's files taken from the release folder (TARVO_RELEASE_DIR) when set;
                    each round starts each program once, in an order drawn at random
  sign-in           WindowClock.exe: sign-in to the main window with 200 netbars painted

--only NAME runs one of them (netbar, web, gate, start, signin); --rounds N sets the rounds of
each (30 web round trips, 5 rounds of the others by default). --start-against FOLDER (repeatable)
adds the console of another release folder (a former build's, say) to the cold start's rounds, in
the same random order, and reports its start beside this one's. The gate benchmark and the
console runs bind the gate's fixed ports, which are machine-wide: they take turns with other such
runs through the lock file /tmp/tarvo-gate-ports.lock.
"""
import argparse
import contextlib
import fcntl
import functools
import json
import os
import random
import shutil
import ssl
import statistics
import subprocess
import sys
import tempfile
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "peers"))
import peerkit  # noqa: E402
from console_run import install  # noqa: E402
from web_service_peer import WebServicePeer  # noqa: E402

BENCH_DIR = os.path.join(peerkit.BINARY_DIR, "bench")
WINDOW_CLOCK = os.path.join(BENCH_DIR, "WindowClock.exe")
# The release folder that bench/run.sh makes (scripts/release.sh): the cold start times its files.
RELEASE_DIR = os.environ.get("TARVO_RELEASE_DIR")
# Rounds of the benchmarks timed from here when --rounds is not given; the programs have their own.
DEFAULT_ROUNDS = 5
KEY = "BenchKey_16byte!"
GATE_PORT = 12334
ACCOUNT = "13800000000"
PASSWORD = "Bench@2026"
START_TARGET_RATIO = 1.1
SIGN_IN_TARGET_MS = 1500
# Wine's report of a window whose hiding waited for a window manager until its time-out.
WAIT_TIMEOUT_CHANNEL = "-all,fixme+event"
WAIT_TIMEOUT_TEXT = "wait_for_withdrawn_state"
# 200 netbars in 10 groups; the first group (shown unfolded) is online.
GROUPS = 10
NETBARS_PER_GROUP = 20


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(exe, args=(), cwd=None, timeout=300, wine_debug=None):
    """(exit code, output, Wine's messages) of a Windows program, Wine's messages being those that
    wine_debug (a WINEDEBUG value) lets through; both go through files, so Wine's helper processes
    cannot hold a pipe open."""
    env = dict(os.environ, WINEDEBUG=wine_debug) if wine_debug else None
    with tempfile.TemporaryFile() as output, tempfile.TemporaryFile() as messages:
        try:
            code = subprocess.run([peerkit.WINE64, exe, *map(str, args)], cwd=cwd or os.path.dirname(exe),
                                  stdout=output, stderr=messages if wine_debug else subprocess.DEVNULL,
                                  timeout=timeout, env=env).returncode
        except subprocess.TimeoutExpired:
            code = None
        output.seek(0)
        messages.seek(0)
        return code, output.read().decode("gbk", "replace"), messages.read().decode("utf-8", "replace")


def report(what, figure, unit, floor_what, floor, ratio, target_text, met):
    print(f"{what:<40} {figure:9.1f} {unit}   floor ({floor_what}) {floor:9.1f} {unit}   ratio {ratio:.2f}"
          f"   target {target_text}  {'ok' if met else 'MISSED'}", flush=True)


def run_and_echo(exe, args=(), folder=None):
    code, output, _ = run(exe, args, cwd=folder)
    sys.stdout.write(output)
    sys.stdout.flush()
    return code == 0


def rounds_argument(rounds):
    return [rounds] if rounds else []


def netbar_list(rounds):
    return run_and_echo(os.path.join(BENCH_DIR, "NetbarListBench.exe"), rounds_argument(rounds))


def web_round_trip(rounds):
    folder = peerkit.fresh_install_dir("bench-web", [os.path.join(BENCH_DIR, "WebRoundTripBench.exe")])
    with WebServicePeer(folder, KEY) as service:
        with open(os.path.join(folder, "settings.ini"), "w", encoding="ascii") as ini:
            ini.write("[Tarvo]\n" + service.settings_lines())
        return run_and_echo(os.path.join(folder, "WebRoundTripBench.exe"), rounds_argument(rounds))


def gate_path(rounds):
    folder = peerkit.fresh_install_dir("bench-gate", [os.path.join(BENCH_DIR, "GateBench.exe")])
    with open(os.path.join(folder, "settings.ini"), "w", encoding="ascii") as ini:
        ini.write("[Tarvo]\nGateHost=127.0.0.1\nGateIp=127.0.0.1\n")
    with peerkit.Peer(os.path.join(HERE, "gate_sender.py"), port=GATE_PORT, udp=True, lifetime=600):
        return run_and_echo(os.path.join(folder, "GateBench.exe"), rounds_argument(rounds))


def group_list():
    groups = []
    for g in range(GROUPS):
        netbars = [{"netbar_name": f"网吧 {g}-{n}", "gid": 300000 + g * NETBARS_PER_GROUP + n,
                    "online_status": g == 0 or n % 3 != 0} for n in range(NETBARS_PER_GROUP)]
        groups.append({"group_name": f"分组 {g}", "group_id": g + 1, "netbar_list": netbars})
    return {"status": 200, "data": {"default_group": groups, "mine_group": []}}


class BenchConsole:
    """The console installed in a folder of its own against the stand-in web service, which
    accepts any sign-in and serves 200 netbars; with release_dir, its files are those of
    scripts/release.sh there (stripped, as users run them)."""

    def __init__(self, release_dir=None, name="bench-console"):
        self.release_dir = release_dir
        self.name = name

    def __enter__(self):
        self.folder = install(self.name)
        if self.release_dir:
            for name in os.listdir(self.folder):
                shutil.copy2(os.path.join(self.release_dir, name), self.folder)
        self.service = WebServicePeer(self.folder, KEY, lifetime=3600).__enter__()
        base = self.service.url
        with open(os.path.join(self.folder, "settings.ini"), "w", encoding="ascii") as ini:
            ini.write("[Tarvo]\n" + self.service.settings_lines()
                      + f"AccountUrl={base}/account\nPortalUrl={base}/portal\nProductUrl={base}/\n"
                      + f"HelpUrl={base}/help\nStatisticsHost=127.0.0.1\nGateHost=localhost\n"
                      + "GateIp=127.0.0.1\nRelayHost=localhost\nRelayIp=127.0.0.1\n"
                      + "UpdateServerUrl=http://127.0.0.1:9\n")
        self.control({"op": "script", "path": "clientapi/showallgroup", "answer": {"json": group_list()}})
        self.control({"op": "script", "path": "clientapi/geteventnetbar", "answer": {"json": {"status": 200,
                                                                                             "data": []}}})
        return self

    def __exit__(self, *exc):
        self.service.__exit__(*exc)
        return False

    def control(self, command):
        tls = ssl.create_default_context(cafile=os.path.join(self.folder, "ca.pem"))
        request = urllib.request.Request(self.service.url + "/__control", method="POST",
                                         data=json.dumps(command).encode("utf-8"))
        with urllib.request.urlopen(request, context=tls, timeout=10) as answer:
            return json.loads(answer.read().decode("utf-8"))

    @property
    def exe(self):
        return windows_path(os.path.join(self.folder, "TesselMgr.exe"))


def clock(*args):
    """The WindowClock figures of one run as a dict, or None when it failed or when Wine waited out
    a window manager's answer on the way (the display has none, run.sh tells Wine so): such a
    figure would hold Wine's time-out, not the program's time."""
    code, output, messages = run(WINDOW_CLOCK, args, timeout=120, wine_debug=WAIT_TIMEOUT_CHANNEL)
    figures = dict(part.split("=", 1) for part in output.split() if "=" in part)
    waited_out = [line for line in messages.splitlines() if WAIT_TIMEOUT_TEXT in line]
    if code != 0 or not figures or waited_out:
        print(f"   WindowClock {' '.join(map(str, args[:2]))} failed: {output.strip()}", flush=True)
        for line in waited_out:
            print(f"   Wine waited out the window manager: {line.strip()}", flush=True)
        return None
    return {name: float(value) for name, value in figures.items()}


def cold_start(rounds, against=()):
    """The console's start against notepad's; each round starts every program once, in an order
    drawn at random, so that none always follows the same other one (which leaves the file cache
    and Wine's server warm for it). against: release folders whose consoles join the rounds."""
    rounds = rounds or DEFAULT_ROUNDS
    with contextlib.ExitStack() as stack:
        consoles = [stack.enter_context(BenchConsole(folder, "bench-console" + (f"-{i}" if i else "")))
                    for i, folder in enumerate([RELEASE_DIR, *against])]
        starts = [("start-console", console.exe) for console in consoles] + [("start-notepad",)]
        for start in starts:
            clock(*start)  # the first start of each is not counted
        times = [[] for _ in starts]
        for _ in range(rounds):
            for i in random.sample(range(len(starts)), len(starts)):
                figures = clock(*starts[i])
                if not figures:
                    return False
                times[i].append(figures["ms"])
    console_ms, notepad_ms = times[0], times[-1]
    ratio = median_ratio(console_ms, notepad_ms)
    report("start to the visible sign-in window", statistics.median(console_ms), "ms", "notepad's window",
           statistics.median(notepad_ms), ratio, f"<= {START_TARGET_RATIO}", ratio <= START_TARGET_RATIO)
    for folder, other_ms in zip(against, times[1:-1]):
        print(f"   {folder}: {statistics.median(other_ms):.1f} ms, {median_ratio(other_ms, console_ms):.3f} of"
              f" this console's start in the same round, {median_ratio(other_ms, notepad_ms):.2f} of notepad's",
              flush=True)
    print(f"   {rounds} rounds, each starting every program once in a random order; medians, the ratio is the"
          " median of the rounds' ratios", flush=True)
    return True


def median_ratio(figures, floors):
    return statistics.median(figure / floor for figure, floor in zip(figures, floors))


def sign_in(rounds):
    rounds = rounds or DEFAULT_ROUNDS
    with BenchConsole() as console:
        painted, shown = [], []
        for _ in range(rounds):
            figures = clock("signin", console.exe, ACCOUNT, PASSWORD)
            if not figures:
                return False
            painted.append(figures["painted_ms"])
            shown.append(figures["visible_ms"])
    figure = statistics.median(painted)
    floor = statistics.median(shown)
    report("sign-in to the main window, 200 netbars", figure, "ms", "main window shown", floor, figure / floor,
           f"<= {SIGN_IN_TARGET_MS} ms", figure <= SIGN_IN_TARGET_MS)
    print(f"   {rounds} sign-ins; medians from the Return key to the main window's list showing its rows",
          flush=True)
    return True


PORTS_LOCK = "/tmp/tarvo-gate-ports.lock"
BENCHMARKS = {"netbar": netbar_list, "web": web_round_trip, "gate": gate_path, "start": cold_start,
              "signin": sign_in}
ON_FIXED_PORTS = {"gate", "start", "signin"}


def run_all(benchmarks, names, rounds):
    """The names of the benchmarks that did not finish; those on the fixed ports run last, under
    one hold of the lock."""
    failed = [name for name in names if name not in ON_FIXED_PORTS and not benchmarks[name](rounds)]
    locked = [name for name in names if name in ON_FIXED_PORTS]
    if locked:
        with open(PORTS_LOCK, "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            failed += [name for name in locked if not benchmarks[name](rounds)]
    return failed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--only", choices=sorted(BENCHMARKS))
    parser.add_argument("--rounds", type=int)
    parser.add_argument("--start-against", action="append", default=[], metavar="FOLDER")
    args = parser.parse_args()
    names = [args.only] if args.only else list(BENCHMARKS)
    benchmarks = dict(BENCHMARKS, start=functools.partial(cold_start, against=args.start_against))
    failed = run_all(benchmarks, names, args.rounds)
    if failed:
        print("did not finish: " + ", ".join(failed), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
