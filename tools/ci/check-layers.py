#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a higher layer.

The layers, lowest first; a folder may include its own headers and those of the folders before
it. Usage: check-layers.py [SRC_DIR]
"""

import pathlib
import re
import sys

LAYERS = ["numeric", "simd", "random", "channel", "checknode", "phi", "code", "fastdecoder",
          "engine", "report", "run", "app", "mpi"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/[^"]+"', re.MULTILINE)


def violations(src):
    rank = {name: i for i, name in enumerate(LAYERS)}
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in rank:
            found.append(f"{path}: folder {folder} is not in the list of layers")
            continue
        for target in INCLUDE.findall(path.read_text()):
            if target not in rank:
                found.append(f"{path}: includes from unknown folder {target}")
            elif rank[target] > rank[folder]:
                found.append(f"{path}: {folder} includes {target}, a higher layer")
    return found


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    found = violations(src)
    for line in found:
        print(line, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
