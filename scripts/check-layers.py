#!/usr/bin/env python3
"""Fails when a source folder includes a header of, or links the library of, a folder at its
own level or above. The table below is the one place the order is written down."""
import pathlib
import re
import sys

# Bottom to top. Folders on one level know nothing of each other.
LAYERS = [
    ["platform"],        # the OS and third-party wrappers, HTTP types included
    ["text"],            # Chinese text: conversion, pinyin, entry and page text, strokes
    ["core"],            # app-wide state: SystemCtrl, set.ini, layout, content addresses
    ["data"],            # database access, histories, the vocabulary book's store
    ["userdict"],        # the reader's own dictionary files: StarDict, MDict, glossaries
    ["bridge", "server"],  # window.external; the content and update server
    ["pages", "update"],   # local page controllers; the self-updater
    ["app"],             # start-up roles and the windows
]
LEVEL = {folder: n for n, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
LIBRARY = re.compile(r'\b(mv_[a-z_]+)\b')


def main(root: pathlib.Path) -> int:
    owner = {}  # header file name -> folder
    problems = []
    for folder in LEVEL:
        for header in sorted((root / folder).rglob("*.h")):
            if header.name in owner and owner[header.name] != folder:
                problems.append(f"{header.relative_to(root)}: name also used in {owner[header.name]}/")
            owner[header.name] = folder

    # The libraries each folder defines, from its CMakeLists.txt.
    lib_owner = {}
    for folder in LEVEL:
        cmake = root / folder / "CMakeLists.txt"
        if cmake.exists():
            for name in re.findall(r'add_library\(\s*(mv_[a-z_]+)', cmake.read_text()):
                lib_owner[name] = folder

    def check(source: pathlib.Path, folder: str, target: str, what: str):
        if target != folder and LEVEL[target] >= LEVEL[folder]:
            problems.append(f"{source.relative_to(root)}: {what} from {target}/ "
                            f"(level {LEVEL[target]}) in {folder}/ (level {LEVEL[folder]})")

    for folder in LEVEL:
        for source in sorted((root / folder).rglob("*")):
            if source.suffix in (".h", ".cpp"):
                for name in INCLUDE.findall(source.read_text(errors="replace")):
                    target = owner.get(pathlib.PurePosixPath(name).name)
                    if target:
                        check(source, folder, target, f'#include "{name}"')
            elif source.name == "CMakeLists.txt":
                for name in LIBRARY.findall(source.read_text()):
                    if name in lib_owner:
                        check(source, folder, lib_owner[name], f"library {name}")

    for line in problems:
        print(line, file=sys.stderr)
    if problems:
        print(f"{len(problems)} dependencies point up or sideways; the order is in "
              f"{pathlib.Path(__file__).name}", file=sys.stderr)
        return 1
    print(f"layers: {sum(1 for f in LEVEL)} folders, every include and link points down")
    return 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                               pathlib.Path(__file__).resolve().parent.parent)))
