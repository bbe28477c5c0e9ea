#!/usr/bin/env python3
"""Fails when a source file includes a folder its layer must never include.

The rules are read from the "never includes" column of the layer table in
ARCHITECTURE.md, so the map and the check cannot drift apart. A row looks like
| `engine/net/` | what it owns | `engine/telnet/`, `engine/session/` |
and forbids every file under engine/net/ to include a header under the listed folders.
A listed folder ending in "*" (`engine/*`) forbids everything below that prefix.
A sub-folder with a row of its own follows that row instead of its parent's.

usage: check_layers.py [--root DIR]   (DIR holds ARCHITECTURE.md and the source folders)
"""
import argparse
import pathlib
import re
import sys

ROW = re.compile(r"^\|\s*`([^`]+/)`\s*\|[^|]*\|([^|]*)\|\s*$")
FOLDER = re.compile(r"`([^`]+)`")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def read_rules(architecture: pathlib.Path):
    rules = {}
    for line in architecture.read_text(encoding="utf-8").splitlines():
        match = ROW.match(line)
        if not match:
            continue
        banned = FOLDER.findall(match.group(2))
        if banned:
            rules[match.group(1)] = banned
    return rules


def is_banned(include: str, banned: str) -> bool:
    if banned.endswith("*"):
        return include.startswith(banned[:-1])
    return include.startswith(banned)


def check(root: pathlib.Path) -> int:
    architecture = root / "ARCHITECTURE.md"
    if not architecture.is_file():
        print(f"check_layers: {architecture} is missing", file=sys.stderr)
        return 2
    rules = read_rules(architecture)
    if not rules:
        print("check_layers: ARCHITECTURE.md has no never-includes rules", file=sys.stderr)
        return 2
    faults = 0
    for folder, banned in sorted(rules.items()):
        base = root / folder
        if not base.is_dir():
            print(f"check_layers: {folder} is named in ARCHITECTURE.md but does not exist", file=sys.stderr)
            faults += 1
            continue
        own_rows = [f for f in rules if f != folder and f.startswith(folder)]
        for path in sorted(base.rglob("*")):
            if path.suffix not in SOURCES:
                continue
            rel_path = path.relative_to(root).as_posix()
            if any(rel_path.startswith(sub) for sub in own_rows):
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                include = match.group(1)
                for rule in banned:
                    if is_banned(include, rule) and not include.startswith(folder):
                        rel = path.relative_to(root)
                        print(f"{rel}:{number}: includes {include}, but {folder} never includes {rule}")
                        faults += 1
    if faults:
        print(f"check_layers: {faults} broken rule(s)", file=sys.stderr)
        return 1
    print(f"check_layers: {len(rules)} folders keep their rules")
    return 0


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=str(pathlib.Path(__file__).resolve().parent.parent))
    args = parser.parse_args()
    return check(pathlib.Path(args.root))


if __name__ == "__main__":
    sys.exit(main())
