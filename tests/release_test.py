"""scripts/release.sh into a fresh folder: the five binaries stripped and linked to their symbols,
the settings template and the shortcut icon."""
import configparser
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "peers"))
import peerkit  # noqa: E402

SOURCE_DIR = peerkit.SOURCE_DIR or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SCRIPT = os.path.join(SOURCE_DIR, "scripts", "release.sh")
BINARIES = {
    "TesselMgr.exe": "console",
    "KQCEF2.dll": "console",
    "libcef.dll": "console",
    "scansign.dll": "qrsignin",
    "TesselMgrLauncher.exe": "launcher",
}
OBJCOPY = "x86_64-w64-mingw32-objcopy"
OBJDUMP = "x86_64-w64-mingw32-objdump"
# How the product's code reads a settings.ini key: the shared reader, the launcher's, the QR
# library's and the window library's own private-profile calls.
KEY_READS = (
    re.compile(r'ReadValue\(\w+, "(\w+)"'),
    re.compile(r'BoundFrom\(\w+, "(\w+)"'),
    re.compile(r'ReadInstalledSetting\("(\w+)"\)'),
    re.compile(r'ReadSetting\(ini, L"(\w+)"\)'),
    re.compile(r'GetPrivateProfileString[AW]?\(L?"Tarvo", L?"(\w+)"'),
)
SECRET_KEYS = {"SharedKey"}


def section_names(path):
    """The section names of a PE file, in order."""
    listing = subprocess.run([OBJDUMP, "-h", path], check=True, capture_output=True, text=True).stdout
    return re.findall(r"^\s*\d+\s+(\S+)\s", listing, re.MULTILINE)


def section_bytes(path, name):
    with tempfile.TemporaryDirectory() as work:
        dumped = os.path.join(work, "section")
        subprocess.run([OBJCOPY, "--dump-section", f"{name}={dumped}", path, os.path.join(work, "copy")],
                       check=True)
        with open(dumped, "rb") as section:
            return section.read()


def debuglink(path):
    """The file name and CRC-32 that a .gnu_debuglink section holds."""
    data = section_bytes(path, ".gnu_debuglink")
    name = data.split(b"\0", 1)[0].decode()
    return name, int.from_bytes(data[-4:], "little")


def keys_the_product_reads():
    keys = set()
    for folder in ("foundation", "service", "remote", "browserhost", "console", "qrsignin", "launcher", "sdk"):
        for path in glob.glob(os.path.join(SOURCE_DIR, folder, "**", "*.cpp"), recursive=True):
            if f"{os.sep}tests{os.sep}" in path:
                continue
            with open(path, encoding="utf-8") as source:
                text = source.read()
            for pattern in KEY_READS:
                keys.update(pattern.findall(text))
    return keys


class ReleaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.out = os.path.join(cls.work, "release")
        cls.symbols = cls.out + "-symbols"
        subprocess.run([SCRIPT, "--no-build", cls.out], check=True, timeout=240,
                       env=dict(os.environ, BUILD_DIR=peerkit.BINARY_DIR))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_the_release_folder_holds_what_ships(self):
        self.assertEqual(set(BINARIES) | {"settings.ini", "small.ico"}, set(os.listdir(self.out)))
        self.assertEqual({name + ".debug" for name in BINARIES}, set(os.listdir(self.symbols)))
        with open(os.path.join(self.out, "small.ico"), "rb") as icon:
            header = icon.read(6)
        self.assertEqual(b"\0\0\1\0", header[:4], "small.ico is no icon file")
        self.assertGreater(int.from_bytes(header[4:6], "little"), 0)

    def test_binaries_are_stripped_and_linked_to_their_symbols(self):
        for name, folder in BINARIES.items():
            with self.subTest(name):
                built = os.path.join(peerkit.BINARY_DIR, folder, name)
                shipped = os.path.join(self.out, name)
                symbols = os.path.join(self.symbols, name + ".debug")
                self.assertTrue(any(s.startswith(".debug_") for s in section_names(built)),
                                f"the build of {name} has no debug information to keep")
                shipped_sections = section_names(shipped)
                self.assertFalse([s for s in shipped_sections if s.startswith(".debug_")])
                self.assertIn(".debug_info", section_names(symbols))
                link_name, link_crc = debuglink(shipped)
                with open(symbols, "rb") as debug:
                    self.assertEqual((name + ".debug", zlib.crc32(debug.read())), (link_name, link_crc))
                # Stripping leaves the code and data the loader maps as they were built.
                for section in shipped_sections:
                    if section not in (".gnu_debuglink", ".bss"):
                        self.assertEqual(section_bytes(built, section), section_bytes(shipped, section),
                                         f"{name} {section}")

    def test_settings_template_names_every_key_the_product_reads(self):
        read = keys_the_product_reads()
        self.assertTrue({"WebServiceUrl", "SharedKey", "CaBundle", "UpdateServerUrl"} <= read,
                        f"the key search found only {sorted(read)}")
        template = configparser.ConfigParser(interpolation=None)
        template.optionxform = str
        with open(os.path.join(self.out, "settings.ini"), encoding="ascii") as ini:
            text = ini.read()
        template.read_string(text)
        self.assertEqual(["Tarvo"], template.sections())
        self.assertEqual(read, set(template["Tarvo"]))
        for key in SECRET_KEYS:
            self.assertEqual("", template["Tarvo"][key], f"{key} is a secret and ships empty")
        lines = text.splitlines()
        for index, line in enumerate(lines):
            key = line.split("=", 1)[0]
            if key in read:
                above = [l for l in lines[:index] if l.strip()][-1]
                self.assertTrue(above.startswith(";") or above.split("=", 1)[0] in read,
                                f"{key} has no comment above it")


if __name__ == "__main__":
    unittest.main()
