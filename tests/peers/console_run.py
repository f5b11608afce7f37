"""Runs TesselMgr.exe under Wine and answers its sign-in dialog from outside, for whole-program tests.

The console blocks in its sign-in dialog; ConsoleProbe.exe finds the dialog by its title and posts
it a message: WM_LOGIN_ABORT (the operator gives up) or WM_LOGIN_RESULT 1 (as a sign-in thread
does on success).
"""
import contextlib
import os
import subprocess

import gatecrypto
import peerkit

CONSOLE_DIR = os.path.join(peerkit.BINARY_DIR, "console")
CONSOLE_FILES = [os.path.join(CONSOLE_DIR, name) for name in ("TesselMgr.exe", "KQCEF2.dll", "libcef.dll")]
PROBE = os.path.join(peerkit.BINARY_DIR, "tests", "ConsoleProbe.exe")
WM_LOGIN_RESULT = 1025
WM_LOGIN_ABORT = 2026
WM_CLOSE = 16


class KeptSettings:
    """For the length of a with block, the settings store's values of the given names may be
    overwritten: the probe keeps them and puts them back at the end."""

    def __init__(self, names):
        self.names = list(names)

    def __enter__(self):
        self.process = subprocess.Popen([peerkit.WINE64, PROBE, "keep", *self.names], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = self.process.stdout.readline()
        if line.strip() != b"kept":
            self.process.kill()
            raise RuntimeError(f"probe did not keep the settings: {line!r}")
        return self

    def __exit__(self, *exc):
        self.process.stdin.close()
        self.process.wait(timeout=60)
        return False


def remember_setting(name, value, key):
    """Stores a short value as the settings store does, encrypted under the shared key (for the
    password that is its older form, which the store still reads)."""
    cipher = gatecrypto.aes_encrypt(value.encode("gbk"), key.encode("ascii")).decode("ascii")
    if "\n" in cipher:
        raise ValueError(f"{name}: reg add stores one line only")
    subprocess.run([peerkit.WINE64, "reg", "add", peerkit.SETTINGS_KEY, "/v", name, "/t", "REG_SZ",
                    "/d", cipher, "/f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60,
                   check=True)


def install(name, extra_files=()):
    """A fresh folder holding the console and its libraries; the prefix's first-run tutorial is
    marked as seen, so a signed-in console goes straight to its main window."""
    subprocess.run([peerkit.WINE64, "reg", "add", peerkit.SETTINGS_KEY, "/v", "MgrFisrtRun", "/t", "REG_DWORD",
                    "/d", "0", "/f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)
    return peerkit.fresh_install_dir(name, CONSOLE_FILES + list(extra_files))


def close_main_window(timeout=60):
    """Waits for the console's main window and closes it; True when it was found."""
    found = subprocess.run([peerkit.WINE64, PROBE, "postclass", "DlgMain", str(WM_CLOSE), "30000"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
    return found.returncode == 0 and b"found" in found.stdout


def close_main_window_under_tutorial(timeout=60):
    """Waits for the first-run tutorial and closes the main window behind it, which is still being
    created; True when it was found."""
    found = subprocess.run([peerkit.WINE64, PROBE, "postwhile", "DlgTutorial", "DlgMain", str(WM_CLOSE), "30000"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
    return found.returncode == 0 and b"found" in found.stdout


def start_console(folder, *args):
    """Starts the console installed in folder with the arguments."""
    return subprocess.Popen([peerkit.WINE64, os.path.join(folder, "TesselMgr.exe"), *args], cwd=folder,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


@contextlib.contextmanager
def running_console(folder, *args):
    """The console started as start_console does, killed on the way out if it is still running."""
    console = start_console(folder, *args)
    try:
        yield console
    finally:
        if console.poll() is None:
            console.kill()


def type_sign_in(account, password):
    """Types the account and password into the console's sign-in dialog (waiting up to 30 s for it)
    and presses Return; True when it was done."""
    return subprocess.run([peerkit.WINE64, PROBE, "signin", account, password, "30000"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=60).returncode == 0


def run_console(exe, args=(), answer=WM_LOGIN_ABORT, wparam=0, timeout=60, close=close_main_window):
    """Starts the console, posts answer to its sign-in dialog (closing the main window that a
    sign-in opens with close) and returns the exit code (None when the console is still running
    after timeout)."""
    console = subprocess.Popen([peerkit.WINE64, exe, *args], cwd=os.path.dirname(exe),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run([peerkit.WINE64, PROBE, "post", str(answer), "30000", str(wparam)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
    if answer == WM_LOGIN_RESULT and wparam == 1:
        close(timeout)
    try:
        return console.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        console.kill()
        return None
