#!/usr/bin/env python3
"""Adds a source-package entry (deb-src) beside every binary-package entry (deb) the machine's own
apt sources name, with the same addresses, suites, components and options, so source packages
come from whatever mirror the machine uses. Does nothing when some deb-src entry is already
configured.

Usage: add-deb-src.py [apt configuration folder, /etc/apt by default]
Prints the files it wrote, one a line (in sources.list.d: tarvo-deb-src.list for entries of the
one-line style, tarvo-deb-src.sources for deb822 stanzas).
"""
import os
import re
import sys

# apt reads only files of sources.list.d with such names; others (".disabled", backups) it skips.
ACTIVE_NAME = re.compile(r"^[A-Za-z0-9_.-]+\.(list|sources)$")
NAME = "tarvo-deb-src"


def active_files(etc):
    """The one-line files and the deb822 files that apt reads."""
    one_line = [os.path.join(etc, "sources.list")]
    deb822 = []
    folder = os.path.join(etc, "sources.list.d")
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    for name in names:
        match = ACTIVE_NAME.match(name)
        if match:
            (one_line if match.group(1) == "list" else deb822).append(os.path.join(folder, name))
    return [p for p in one_line if os.path.isfile(p)], [p for p in deb822 if os.path.isfile(p)]


def one_line_entries(path):
    """(type, the rest of the line) of every entry of a one-line style file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            text = line.split("#", 1)[0].strip()
            if not text:
                continue
            kind, rest = (text.split(None, 1) + [""])[:2]
            if kind in ("deb", "deb-src"):
                yield kind, rest


def stanzas(path):
    """The stanzas of a deb822 file, each a list of fields (name, its lines as written)."""
    stanza = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip():
                if stanza:
                    yield stanza
                stanza = []
            elif line.startswith("#"):
                continue
            elif line[0] in " \t" and stanza:
                stanza[-1][1].append(line)
            elif ":" in line:
                stanza.append((line.split(":", 1)[0].strip().lower(), [line]))
    if stanza:
        yield stanza


def field(stanza, name):
    for key, lines in stanza:
        if key == name:
            return " ".join([lines[0].split(":", 1)[1]] + lines[1:]).strip()
    return ""


def enabled_types(stanza):
    if field(stanza, "enabled").lower() == "no":
        return []
    return field(stanza, "types").split()


def source_stanza(stanza):
    """The stanza as a deb-src one: every field kept but its types."""
    lines = ["Types: deb-src"]
    for key, written in stanza:
        if key != "types":
            lines.extend(written)
    return "\n".join(lines) + "\n"


def write_beside_and_rename(path, text):
    partial = path + ".partial"
    with open(partial, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(partial, 0o644)
    os.replace(partial, path)


def main():
    etc = sys.argv[1] if len(sys.argv) > 1 else "/etc/apt"
    one_line_files, deb822_files = active_files(etc)
    lines, paragraphs = [], []
    for path in one_line_files:
        for kind, rest in one_line_entries(path):
            if kind == "deb-src":
                return 0
            lines.append("deb-src " + rest + "\n")
    for path in deb822_files:
        for stanza in stanzas(path):
            types = enabled_types(stanza)
            if "deb-src" in types:
                return 0
            if "deb" in types:
                paragraphs.append(source_stanza(stanza))
    if not lines and not paragraphs:
        print("add-deb-src: no deb entry in the apt sources of " + etc + " to add a deb-src entry beside",
              file=sys.stderr)
        return 0
    folder = os.path.join(etc, "sources.list.d")
    os.makedirs(folder, exist_ok=True)
    for suffix, entries, joiner in ((".list", lines, ""), (".sources", paragraphs, "\n")):
        if entries:
            path = os.path.join(folder, NAME + suffix)
            write_beside_and_rename(path, joiner.join(entries))
            print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
