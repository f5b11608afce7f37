#!/usr/bin/env python3
"""Packs a folder into a zip with fixed dates and sorted names, so the same folder gives the
same archive: pack-zip.py FOLDER PREFIX OUTPUT (entries are PREFIX/relative/path; a PREFIX of "."
puts them at the archive's root)."""
import os
import sys
import zipfile


def main():
    folder, prefix, output = sys.argv[1:4]
    names = []
    for root, _dirs, files in os.walk(folder):
        for name in files:
            names.append(os.path.relpath(os.path.join(root, name), folder))
    with zipfile.ZipFile(output + ".tmp", "w", zipfile.ZIP_DEFLATED) as archive:
        for name in sorted(names):
            root = [] if prefix == "." else [prefix]
            entry = zipfile.ZipInfo("/".join(root + name.split(os.sep)), date_time=(2020, 1, 1, 0, 0, 0))
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(folder, name), "rb") as source:
                archive.writestr(entry, source.read())
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
