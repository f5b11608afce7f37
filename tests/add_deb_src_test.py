"""scripts/add-deb-src.py on apt configuration folders of its own: every suite and component of an
active deb entry ends with an active deb-src entry at the same address, whatever else is there."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402

SCRIPT = os.path.join(peerkit.SOURCE_DIR or os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                      "scripts", "add-deb-src.py")
OURS_LIST = "sources.list.d/tarvo-deb-src.list"
OURS_SOURCES = "sources.list.d/tarvo-deb-src.sources"

DEBIAN = """Types: deb
# a mirror of http://deb.debian.org/debian
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""
DEBIAN_SOURCES = """Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""

KEY_FIELD = "X-Key:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n mQINBGP\n -----END PGP PUBLIC KEY BLOCK-----\n"


def debian_sources(enabled):
    return DEBIAN_SOURCES + f"Enabled: {enabled}\n"


# (what the case shows, the files of the apt folder, what ours hold afterwards: None for no file)
CASES = [
    ("one-line entries get theirs with the same options, comments and other types skipped",
     {"sources.list": "# deb-src http://old/debian bookworm main\n"
                      "deb\t[arch=amd64 signed-by=/k.gpg] http://m.example/debian bookworm main contrib # mirror\n"
                      "deb-ports http://m.example/ports bookworm main\n"},
     {OURS_LIST: "deb-src [arch=amd64 signed-by=/k.gpg] http://m.example/debian bookworm main contrib\n"}),
    ("a deb822 stanza gets one with its other fields, continuation lines kept",
     {"sources.list.d/debian.sources": DEBIAN.replace("main\n", "main\n contrib\n") + KEY_FIELD},
     {OURS_SOURCES: DEBIAN_SOURCES.replace("main\n", "main contrib\n") + KEY_FIELD}),
    ("a deb822 stanza of both types is served",
     {"sources.list.d/debian.sources": DEBIAN.replace("deb\n", "deb deb-src\n")}, {}),
    ("one-line entries that have theirs, at the address with a slash",
     {"sources.list": "deb http://m.example/debian bookworm main\n"
                      "deb-src http://m.example/debian/ bookworm main\n"}, {}),
    *[(f"a Debian source stanza disabled by 'Enabled: {value}' serves nothing",
       {"sources.list.d/debian.sources": DEBIAN + "\n" + debian_sources(value)},
       {OURS_SOURCES: DEBIAN_SOURCES})
      for value in ("no", "False", "OFF", "0", "disable", "without")],
    *[(f"a source stanza with 'Enabled: {value}' is in use",
       {"sources.list.d/debian.sources": DEBIAN + "\n" + debian_sources(value)},
       {})
      for value in ("yes", "True", "1", "sometimes")],
    ("a disabled deb stanza asks for nothing",
     {"sources.list.d/debian.sources": DEBIAN + "Enabled: off\n"}, {}),
    ("a third party's source entry does not serve Debian's suites",
     {"sources.list.d/debian.sources": DEBIAN,
      "sources.list.d/vendor.list": "deb https://vendor.example/apt bookworm main\n"
                                    "deb-src https://vendor.example/apt bookworm main\n"},
     {OURS_SOURCES: DEBIAN_SOURCES}),
    ("a suite that has its source entry gets no second one",
     {"sources.list.d/debian.sources": DEBIAN,
      "sources.list": "deb-src http://deb.debian.org/debian/ bookworm main\n"},
     {OURS_SOURCES: DEBIAN_SOURCES.replace("bookworm bookworm-updates", "bookworm-updates")}),
    ("files that apt skips are not read",
     {"sources.list.d/debian.sources": DEBIAN,
      "sources.list.d/debian.sources.disabled": DEBIAN_SOURCES,
      "sources.list.d/backup.list~": "deb-src http://deb.debian.org/debian bookworm main\n"},
     {OURS_SOURCES: DEBIAN_SOURCES}),
    ("ours from an earlier run hold what is missing without them",
     {"sources.list.d/debian.sources": DEBIAN,
      OURS_LIST: "deb-src http://gone.example/debian bookworm main\n",
      OURS_SOURCES: DEBIAN_SOURCES.replace("bookworm bookworm-updates", "bookworm")},
     {OURS_SOURCES: DEBIAN_SOURCES}),
    ("ours go when the machine's own entries serve everything",
     {"sources.list": "deb http://m.example/debian bookworm main\ndeb-src http://m.example/debian bookworm main\n",
      OURS_LIST: "deb-src http://m.example/debian bookworm main\n"},
     {}),
    ("no deb entry: nothing to add", {"sources.list": "# nothing\n"}, {}),
]


def read_tree(folder):
    found = {}
    for parent, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(parent, name)
            with open(path, encoding="utf-8") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


class AddDebSrcTest(unittest.TestCase):
    def run_script(self, etc):
        result = subprocess.run([sys.executable, SCRIPT, etc], capture_output=True, text=True, timeout=30)
        self.assertEqual(0, result.returncode, result.stderr)
        return sorted(os.path.relpath(line, etc) for line in result.stdout.splitlines())

    def test_cases(self):
        for what, files, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as etc:
                os.makedirs(os.path.join(etc, "sources.list.d"))
                for name, text in files.items():
                    with open(os.path.join(etc, name), "w", encoding="utf-8") as f:
                        f.write(text)
                changed = self.run_script(etc)
                others = {name: text for name, text in files.items() if name not in (OURS_LIST, OURS_SOURCES)}
                self.assertEqual({**others, **expected}, read_tree(etc))
                self.assertEqual(sorted(name for name in (OURS_LIST, OURS_SOURCES)
                                        if files.get(name) != expected.get(name)), changed)
                # A second run finds nothing missing and changes nothing.
                self.assertEqual([], self.run_script(etc))
                self.assertEqual({**others, **expected}, read_tree(etc))


if __name__ == "__main__":
    unittest.main()
