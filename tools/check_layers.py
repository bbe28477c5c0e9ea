#!/usr/bin/env python3
"""Fails when a source file includes a folder its layer must never include.

The rules are read from the "never includes" column of the layer table in
ARCHITECTURE.md, so the map and the check cannot drift apart. A row looks like
| `engine/net/` | what it owns | `engine/telnet/`, `engine/session/` |
and forbids every file under engine/net/ to include a header under the listed folders.
A listed folder ending in "*" (`engine/*`) forbids everything below that prefix.
A sub-folder with a row of its own follows that row instead of its parent's.

A line "Root entries: `a`, `b/`, ..." in ARCHITECTURE.md lists everything the top folder may
hold; any other file or folder there (tracked, or new and not ignored) is a fault, so stray
output such as a test's picture never lands at the root unseen.

usage: check_layers.py [--root DIR]   (DIR holds ARCHITECTURE.md and the source folders)
"""
import argparse
import os
import pathlib
import re
import subprocess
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


ROOT_ENTRIES = re.compile(r"^Root entries:(.*)$")


def read_root_entries(architecture: pathlib.Path):
    """The allowed entries of the top folder, or None when ARCHITECTURE.md lists none."""
    for line in architecture.read_text(encoding="utf-8").splitlines():
        match = ROOT_ENTRIES.match(line)
        if match:
            return {name.rstrip("/") for name in FOLDER.findall(match.group(1))}
    return None


def root_entries(root: pathlib.Path):
    """The first path part of every file git tracks or would add under root; outside a work
    tree, the folder's own listing without build folders and dot entries."""
    try:
        listed = subprocess.run(
            ["git", "-C", str(root), "ls-files", "--cached", "--others", "--exclude-standard", "-z", "."],
            check=True, capture_output=True, text=True).stdout
        return {path.split("/", 1)[0] for path in listed.split("\0") if path}
    except (OSError, subprocess.CalledProcessError):
        return {name for name in os.listdir(root) if not name.startswith((".", "build"))}


def check_root(root: pathlib.Path, allowed) -> int:
    faults = 0
    for entry in sorted(root_entries(root) - allowed):
        print(f"{entry}: not a documented root entry (Root entries in ARCHITECTURE.md)")
        faults += 1
    return faults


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
                    # A folder may include itself, except a sub-folder its row names (its qt/ floor).
                    if is_banned(include, rule) and (rule.startswith(folder) or not include.startswith(folder)):
                        rel = path.relative_to(root)
                        print(f"{rel}:{number}: includes {include}, but {folder} never includes {rule}")
                        faults += 1
    allowed = read_root_entries(architecture)
    if allowed is not None:
        faults += check_root(root, allowed)
    if faults:
        print(f"check_layers: {faults} broken rule(s)", file=sys.stderr)
        return 1
    root_note = "" if allowed is None else f"; the root holds only its {len(allowed)} documented entries"
    print(f"check_layers: {len(rules)} folders keep their rules{root_note}")
    return 0


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=str(pathlib.Path(__file__).resolve().parent.parent))
    args = parser.parse_args()
    return check(pathlib.Path(args.root))


if __name__ == "__main__":
    sys.exit(main())
