"""Runs the drive-root tests with a drive letter of their own mapped onto a scratch folder.

Wine keeps its drive letters as links in the prefix's "dosdevices" folder; the test's drive is one
more link there for the length of the run, so a deletion that ignores the refusal can only empty
the scratch folder.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.environ.get("TARVO_SOURCE_DIR", ""), "tests", "peers"))
import peerkit  # noqa: E402


def free_drive(dosdevices):
    for letter in "qrstuvwxy":
        if not os.path.lexists(os.path.join(dosdevices, letter + ":")):
            return letter
    raise RuntimeError("no free drive letter in " + dosdevices)


def main():
    exe = sys.argv[1]
    folder = peerkit.fresh_install_dir("foundation-drive-root", [exe])
    scratch = os.path.join(folder, "drive")
    os.makedirs(scratch)
    open(os.path.join(scratch, "scratch-drive.txt"), "w").close()
    dosdevices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
    letter = free_drive(dosdevices)
    link = os.path.join(dosdevices, letter + ":")
    os.symlink(scratch, link)
    try:
        code = peerkit.run_gtest(os.path.join(folder, os.path.basename(exe)),
                                 env={"TARVO_SCRATCH_DRIVE": letter.upper() + ":"})
    finally:
        os.remove(link)
    sys.exit(1 if code else 0)


if __name__ == "__main__":
    main()
