"""The scripts' Wine prefixes are the build folder's own: a WINEPREFIX that the caller exported (a
user's own Wine installation) is neither used nor touched, and a folder that the scripts did not
make is never deleted. Runs the prefix set-up of scripts/test.sh and scripts/demo.sh with a build
folder of the test's own."""
import hashlib
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402

SCRIPTS = os.path.join(peerkit.SOURCE_DIR or os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                       "scripts")
OWNER_MARKER = ".tarvo-prefix"


def snapshot(folder):
    """Every name below folder: a file's digest, a link's target (a Wine prefix links its drives
    and devices), None for a folder."""
    found = {}
    for parent, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(parent, name)
            if os.path.islink(path):
                found[os.path.relpath(path, folder)] = os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    found[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()[:16]
            else:
                found[os.path.relpath(path, folder)] = None
    return found


def plant(folder, files):
    for name, text in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class PrefixTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory(prefix="tarvo-prefix-test-")
        self.build = os.path.join(self.root.name, "build")
        # A user's own Wine prefix, named by the WINEPREFIX the user exports.
        self.user = os.path.join(self.root.name, "user-prefix")
        plant(self.user, {"drive_c/users/me/notes.txt": "mine\n", "user.reg": "WINE REGISTRY\n"})
        self.user_before = snapshot(self.user)
        self.env = dict(os.environ, BUILD_DIR=self.build, WINEPREFIX=self.user)
        self.env.pop("TARVO_PREFIX", None)
        self.env.pop("DISPLAY", None)

    def tearDown(self):
        for name in ("wineprefix", "wineprefix-demo"):
            if os.path.isdir(os.path.join(self.build, name)):
                subprocess.run(["/usr/lib/wine/wineserver", "-k"], stderr=subprocess.DEVNULL, timeout=30,
                               env=dict(self.env, WINEPREFIX=os.path.join(self.build, name)))
        self.root.cleanup()

    def run_script(self, *command, **env):
        return subprocess.run(command, env=dict(self.env, **env), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)

    def assertUserPrefixUntouched(self):
        self.assertEqual(self.user_before, snapshot(self.user))

    def assertMadePrefix(self, name, driver):
        prefix = os.path.join(self.build, name)
        for marker in (OWNER_MARKER, ".tarvo-" + driver):
            self.assertTrue(os.path.isfile(os.path.join(prefix, marker)), f"{name} lacks {marker}")
        self.assertTrue(os.path.isdir(os.path.join(prefix, "drive_c", "windows", "system32")))

    def test_the_test_set_up_makes_the_prefix_anew_in_the_build_folder(self):
        # The tests' prefix from an earlier run, which --fresh makes anew.
        plant(os.path.join(self.build, "wineprefix"), {OWNER_MARKER: "", "earlier-run.txt": "old\n"})
        result = self.run_script(os.path.join(SCRIPTS, "wine-prefix.sh"), "--fresh", "null",
                                 TARVO_PREFIX="wineprefix")
        self.assertEqual(0, result.returncode, result.stdout.decode("utf-8", "replace"))
        self.assertUserPrefixUntouched()
        self.assertMadePrefix("wineprefix", "null")
        self.assertFalse(os.path.exists(os.path.join(self.build, "wineprefix", "earlier-run.txt")))

    def test_the_demo_set_up_uses_its_prefix_in_the_build_folder(self):
        # The demo's prefix from an earlier run, already set up: the demo goes on to copy the
        # console, which this build folder lacks, and stops there.
        plant(os.path.join(self.build, "wineprefix-demo"), {OWNER_MARKER: "", ".tarvo-x11": ""})
        made = snapshot(self.build)
        result = self.run_script("bash", os.path.join(SCRIPTS, "demo.sh"))
        self.assertIn("TesselMgr.exe", result.stdout.decode("utf-8", "replace"))
        self.assertUserPrefixUntouched()
        self.assertEqual(made, {name: content for name, content in snapshot(self.build).items()
                                if not name.startswith("demo")})

    def test_a_folder_the_scripts_did_not_make_is_refused_and_kept(self):
        stranger = os.path.join(self.build, "wineprefix")
        plant(stranger, {"keep.txt": "not a prefix of the scripts\n"})
        kept = snapshot(stranger)
        for args in (("--fresh", "null"), ("null",)):
            with self.subTest(args):
                result = self.run_script(os.path.join(SCRIPTS, "wine-prefix.sh"), *args)
                self.assertNotEqual(0, result.returncode)
                self.assertIn(stranger, result.stdout.decode("utf-8", "replace"))
                self.assertEqual(kept, snapshot(stranger))
        self.assertUserPrefixUntouched()

    def test_the_prefix_name_cannot_leave_the_build_folder(self):
        for name in ("../user-prefix", "/tmp", ".."):
            with self.subTest(name):
                result = self.run_script(os.path.join(SCRIPTS, "wine-prefix.sh"), "--fresh", "null",
                                         TARVO_PREFIX=name)
                self.assertNotEqual(0, result.returncode)
                self.assertIn("TARVO_PREFIX", result.stdout.decode("utf-8", "replace"))
        self.assertUserPrefixUntouched()


if __name__ == "__main__":
    unittest.main()
