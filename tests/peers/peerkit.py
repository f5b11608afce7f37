"""Shared plumbing for the stand-in peers and the whole-program tests.

Peers bind 127.0.0.1 only and stop by themselves after a bounded time.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

WINE64 = os.environ.get("TARVO_WINE64", "/usr/lib/wine/wine64")
BINARY_DIR = os.environ.get("TARVO_BINARY_DIR", "")
SOURCE_DIR = os.environ.get("TARVO_SOURCE_DIR", "")
# The settings store's key, shared by the console, the launcher and their tests.
SETTINGS_KEY = r"HKLM\Software\TesselSrv\Pellmor"


def wait_for_port(port, host="127.0.0.1", udp=False, timeout=15.0):
    """Waits until something listens on a TCP port (or holds a UDP port)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if udp:
            probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            try:
                probe.bind((host, port))
            except OSError:
                return True
            finally:
                probe.close()
        else:
            try:
                with socket.create_connection((host, port), timeout=0.5):
                    return True
            except OSError:
                pass
        time.sleep(0.05)
    raise TimeoutError(f"nothing on {host}:{port} after {timeout} s")


class Peer:
    """Runs a stand-in peer script as a child process for the length of a `with` block."""

    def __init__(self, script, args=(), port=None, udp=False, lifetime=300):
        self.command = [sys.executable, script, "--lifetime", str(lifetime), *map(str, args)]
        self.port = port
        self.udp = udp
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen(self.command)
        if self.port:
            wait_for_port(self.port, udp=self.udp)
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
        return False


def run_windows_program(exe, args=(), cwd=None, timeout=60, env=None):
    """Runs a Windows executable under Wine and returns the CompletedProcess with its output.

    The output goes through files, not pipes: a Wine helper process that the program started
    keeps its handles, and a pipe it holds would not end until that helper does.
    """
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        completed = subprocess.run([WINE64, exe, *args], cwd=cwd, timeout=timeout, env=full_env,
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        out.seek(0)
        err.seek(0)
        completed.stdout, completed.stderr = out.read(), err.read()
    return completed


def fresh_install_dir(name, files):
    """A clean folder under the build tree holding copies of the given files."""
    target = os.path.join(BINARY_DIR or ".", "test-installs", name)
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    for source in files:
        shutil.copy2(source, target)
    return target


def install_with_settings(name, exe, settings, extra_files=()):
    """A fresh folder holding a copy of exe (and of extra_files) and a settings.ini with the given
    text; returns the copy."""
    folder = fresh_install_dir(name, [exe, *extra_files])
    with open(os.path.join(folder, "settings.ini"), "w") as f:
        f.write(settings)
    return os.path.join(folder, os.path.basename(exe))


def wait_until(condition, timeout=60):
    """Checks condition every half second until it holds or the time is up; its last answer."""
    deadline = time.monotonic() + timeout
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.5)
    return condition()


def wait_for_file(path, timeout=30.0):
    """Waits until a file exists (a peer writes it once it listens)."""
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise TimeoutError(f"{path} did not appear after {timeout} s")
        time.sleep(0.05)
    return path


def gtest_report(exe):
    """Where run_gtest has the executable write its GoogleTest report (XML)."""
    return os.path.join(os.path.dirname(exe), os.path.basename(exe) + ".report.xml")


def run_gtest(exe, gtest_filter=None, env=None, timeout=240, preexec_fn=None):
    """Runs a GoogleTest executable under Wine, echoes its output and returns its exit code.
    preexec_fn runs in the child before Wine starts (limits, signal dispositions).

    The output goes through a file, so Wine's helper processes cannot hold a pipe open. A program
    that ends before GoogleTest wrote its closing report counts as failed (1): under Wine a crash
    deep in a test can end the process with exit code 0.
    """
    report = gtest_report(exe)
    if os.path.exists(report):
        os.remove(report)
    args = [f"--gtest_filter={gtest_filter}"] if gtest_filter else []
    args.append(f"--gtest_output=xml:{os.path.basename(report)}")
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    with tempfile.TemporaryFile() as output:
        try:
            code = subprocess.run([WINE64, exe, *args], cwd=os.path.dirname(exe), timeout=timeout,
                                  env=full_env, stdout=output, stderr=subprocess.STDOUT,
                                  preexec_fn=preexec_fn).returncode
        except subprocess.TimeoutExpired:
            # What the program wrote before it hung shows where.
            output.write(f"\n{exe} did not end within {timeout} s\n".encode())
            code = 1
        output.seek(0)
        sys.stdout.write(output.read().decode("utf-8", "replace"))
        sys.stdout.flush()
    if code == 0 and not os.path.exists(report):
        sys.stdout.write(f"{exe} ended without its GoogleTest report: it stopped before its last test\n")
        return 1
    return code


def registry_values(key, names):
    """What `reg query` shows of each named value of a registry key, None for a missing one: to
    see that a test left the values it overwrote as it found them."""
    shown = {}
    for name in names:
        with tempfile.TemporaryFile() as output:
            code = subprocess.run([WINE64, "reg", "query", key, "/v", name], stdout=output,
                                  stderr=subprocess.DEVNULL, timeout=60).returncode
            output.seek(0)
            shown[name] = output.read() if code == 0 else None
    return shown


def running_windows_programs(name):
    """The programs of that file name (e.g. "TesselMgr.exe") running under Wine, by process id: the
    words of their command lines, as Wine shows them (the Windows path, then the arguments)."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                words = cmdline.read().decode("utf-8", "replace").split("\0")
        except OSError:
            continue
        if words[0].replace("/", "\\").lower().endswith("\\" + name.lower()):
            found[int(pid)] = [word for word in words if word]
    return found


def assert_no_secrets(test, text, secrets, encodings=("utf-8", "gbk")):
    """Fails the test when any of the secrets stands in text (bytes) in one of the encodings."""
    for secret in secrets:
        for encoding in encodings:
            test.assertNotIn(secret.encode(encoding), text, f"{secret} reached the log")
