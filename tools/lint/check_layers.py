#!/usr/bin/env python3
"""Checks that each folder of src/ includes only itself and the folders that src/CMakeLists.txt lets it use.

The table has one line a folder: the folder, then those that it may include.
"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^#include "([^"]+)"', re.MULTILINE)


def violations(folder, allowed):
    prefixes = tuple(name.removeprefix("src/") + "/" for name in allowed)
    for file in sorted(Path(folder).rglob("*")):
        if file.suffix not in (".h", ".cpp"):
            continue
        text = file.read_text()
        for include in INCLUDE.finditer(text):
            if not include[1].startswith(prefixes):
                line = text.count("\n", 0, include.start()) + 1
                yield f"{file}:{line}: error: {folder} may not include {include[1]}; see src/CMakeLists.txt"


def main(table):
    rows = [line.split() for line in Path(table).read_text().splitlines() if line.startswith("src/")]
    errors = [error for row in rows for error in violations(row[0], row)]
    sys.exit("\n".join(errors) or 0)


if __name__ == "__main__":
    main(sys.argv[1])
