"""Runs a test executable that looks at real pixels: under Xvfb, in a Wine prefix that uses the
X11 display driver (made once by scripts/wine-prefix.sh x11): xvfb_gtest.py EXE [args...]"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402

X11_PREFIX = "wineprefix-x11"


def main():
    exe = sys.argv[1]
    # wine-prefix.sh makes the build folder's prefix that TARVO_PREFIX names.
    env = dict(os.environ, BUILD_DIR=peerkit.BINARY_DIR, TARVO_PREFIX=X11_PREFIX,
               WINEPREFIX=os.path.join(peerkit.BINARY_DIR, X11_PREFIX))
    env["PATH"] = "/usr/lib/wine:" + env.get("PATH", "")
    script = os.path.join(peerkit.SOURCE_DIR, "scripts", "wine-prefix.sh")
    subprocess.run([script, "x11"], env=env, check=True, timeout=180)
    try:
        result = subprocess.run(
            ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", peerkit.WINE64, exe, *sys.argv[2:]],
            env=env, timeout=240, cwd=os.path.dirname(exe))
    finally:
        subprocess.run(["wineserver", "-k"], env=env, timeout=30)
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
