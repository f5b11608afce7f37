#!/usr/bin/env python3
"""Makes sure that every suite and component which the machine's own apt sources name in an
active binary-package entry (deb) also has an active source-package entry (deb-src) at the same
address, so source packages come from whatever mirror the machine uses. What is missing is added
with the deb entry's options; entries already there, a third party's included, are left alone.

Usage: add-deb-src.py [apt configuration folder, /etc/apt by default]
The added entries live in sources.list.d: tarvo-deb-src.list for entries of the one-line style,
tarvo-deb-src.sources for deb822 stanzas; they are rewritten to hold what is missing without them
(removed when nothing is). Prints the files it changed, one a line.
"""
import os
import re
import sys

# apt reads only files of sources.list.d with such names; others (".disabled", backups) it skips.
ACTIVE_NAME = re.compile(r"^[A-Za-z0-9_.-]+\.(list|sources)$")
NAME = "tarvo-deb-src"
# apt's words for false in a yes/no field (any case); besides them a number that reads as 0.
FALSE_WORDS = {"no", "false", "without", "off", "disable"}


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


def served(uri, suite, components):
    """What an entry serves: (address, suite, component); a flat suite has no component."""
    address = uri.rstrip("/")
    return [(address, suite, component) for component in components or [None]]


def one_line_entries(path):
    """(type, options as written, address, suite, components) of every entry of a one-line file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            kind, rest = (line.split("#", 1)[0].split(None, 1) + ["", ""])[:2]
            rest = rest.strip()
            options = ""
            if rest.startswith("["):
                options, _, rest = rest.partition("]")
                options += "] "
            words = rest.split()
            if kind in ("deb", "deb-src") and len(words) >= 2:
                yield kind, options, words[0], words[1], words[2:]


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


def is_false(value):
    if value.lower() in FALSE_WORDS:
        return True
    try:
        return int(value, 0) == 0
    except ValueError:
        return False


def enabled_stanzas(path):
    """(types, stanza) of the stanzas of a deb822 file that apt uses."""
    for stanza in stanzas(path):
        if not is_false(field(stanza, "enabled")):
            yield field(stanza, "types").split(), stanza


def source_stanza(stanza, uri, suites, components):
    """The stanza as a deb-src one for one address: its other fields as written."""
    lines = ["Types: deb-src"]
    for key, written in stanza:
        if key == "uris":
            lines.append("URIs: " + uri)
        elif key == "suites":
            lines.append("Suites: " + " ".join(suites))
        elif key == "components":
            lines.append("Components: " + " ".join(components))
        elif key != "types":
            lines.extend(written)
    return "\n".join(lines) + "\n"


class Sources:
    """The machine's active entries, the files in `ours` left out."""

    def __init__(self, etc, ours):
        one_line_files, deb822_files = active_files(etc)
        self.lines = [entry for path in one_line_files if path not in ours for entry in one_line_entries(path)]
        self.stanzas = [each for path in deb822_files if path not in ours for each in enabled_stanzas(path)]
        self.present = {key for kind, _, uri, suite, components in self.lines if kind == "deb-src"
                        for key in served(uri, suite, components)}
        for types, stanza in self.stanzas:
            if "deb-src" in types:
                self.present.update(key for uri, suite in self.addresses(stanza)
                                    for key in served(uri, suite, field(stanza, "components").split()))

    @staticmethod
    def addresses(stanza):
        return [(uri, suite) for uri in field(stanza, "uris").split() for suite in field(stanza, "suites").split()]

    def has_deb(self):
        return any(kind == "deb" for kind, *_ in self.lines) or any("deb" in types for types, _ in self.stanzas)

    def lacking(self, uri, suite, components):
        """The components of a deb entry that have no source entry yet, from now on counted as had."""
        keys = [key for key in served(uri, suite, components) if key not in self.present]
        self.present.update(keys)
        return keys, [component for _, _, component in keys if component]

    def missing_lines(self):
        added = []
        for kind, options, uri, suite, components in self.lines:
            keys, wanted = self.lacking(uri, suite, components) if kind == "deb" else ([], [])
            if keys:
                added.append(" ".join(["deb-src " + options + uri, suite, *wanted]) + "\n")
        return added

    def missing_stanzas(self):
        """One stanza per deb stanza's address and lacking components, its suites together."""
        added = []
        for types, stanza in self.stanzas:
            if "deb" not in types:
                continue
            components = field(stanza, "components").split()
            for uri in field(stanza, "uris").split():
                suites_by_wanted = {}
                for suite in field(stanza, "suites").split():
                    keys, wanted = self.lacking(uri, suite, components)
                    if keys:
                        suites_by_wanted.setdefault(tuple(wanted), []).append(suite)
                added.extend(source_stanza(stanza, uri, suites, wanted)
                             for wanted, suites in suites_by_wanted.items())
        return added


def write_beside_and_rename(path, text):
    partial = path + ".partial"
    with open(partial, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(partial, 0o644)
    os.replace(partial, path)


def read_or_none(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


def main():
    etc = sys.argv[1] if len(sys.argv) > 1 else "/etc/apt"
    folder = os.path.join(etc, "sources.list.d")
    ours = {suffix: os.path.join(folder, NAME + suffix) for suffix in (".list", ".sources")}
    sources = Sources(etc, set(ours.values()))
    missing = {".list": sources.missing_lines(), ".sources": sources.missing_stanzas()}
    if not sources.has_deb():
        print("add-deb-src: no deb entry in the apt sources of " + etc + " to add a deb-src entry beside",
              file=sys.stderr)
    for suffix, joiner in ((".list", ""), (".sources", "\n")):
        path = ours[suffix]
        text = joiner.join(missing[suffix]) or None
        if text == read_or_none(path):
            continue
        if text is None:
            os.remove(path)
        else:
            os.makedirs(folder, exist_ok=True)
            write_beside_and_rename(path, text)
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
