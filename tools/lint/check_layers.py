#!/usr/bin/env python3
"""Checks that each module includes only itself and the modules that src/CMakeLists.txt lets it use.

The table has one line a module: its folder, then those that it may include.
"""
import os
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(["<])([^">]+)', re.MULTILINE)
INCLUDE_ROOTS = ("src", "tools")


def sources(folder):
    return sorted(file for file in Path(folder).rglob("*") if file.suffix in (".h", ".cpp"))


def is_library_header(bracket, name):
    return bracket == "<" and not any(os.path.isfile(f"{root}/{name}") for root in INCLUDE_ROOTS)


def violations(folder, allowed, folders):
    prefixes = tuple(name.split("/", 1)[1] + "/" for name in allowed)
    # A subfolder that is a module of its own is checked against its own row.
    inner = tuple(other + "/" for other in folders if other.startswith(folder + "/"))
    for file in sources(folder):
        if str(file).startswith(inner):
            continue
        text = file.read_text()
        for include in INCLUDE.finditer(text):
            bracket, name = include.groups()
            if not os.path.normpath(name).startswith(prefixes) and not is_library_header(bracket, name):
                line = text.count("\n", 0, include.start()) + 1
                yield f"{file}:{line}: error: {folder} may not include {name}; see src/CMakeLists.txt"


def strays(folders):
    prefixes = tuple(folder + "/" for folder in folders)
    for file in sources("src"):
        if not str(file).startswith(prefixes):
            yield f"{file}:1: error: this is in no module, so it is never built; see src/CMakeLists.txt"


def main(table):
    rows = [line.split() for line in Path(table).read_text().splitlines()]
    folders = [row[0] for row in rows]
    errors = [error for row in rows for error in violations(row[0], row, folders)]
    errors += strays(row[0] for row in rows)
    sys.exit("\n".join(errors) or 0)


if __name__ == "__main__":
    main(sys.argv[1])
