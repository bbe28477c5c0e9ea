#!/usr/bin/env python3
"""Fails when a source file includes what its floor may not reach.

The rules are read from ARCHITECTURE.md, so the map and the check cannot drift apart:

- "Floors, lowest first: `platform/` < `engine/` < `emulator/`, `printing/` < ..." ranks the
  top folders. A file may include its own floor and the floors ranked below it; an include that
  runs up, or sideways to another floor of the same rank, is a fault.
- "Above the floors: `examples/`, `tests/`, ..." names what no floor includes.
- A folder named qt/ is where a floor uses Qt: a file outside every qt/ folder never includes a
  file inside one.
- A room's row in a table, "| `engine/net/` | what it holds | `engine/telnet/`, ... |", forbids
  every file under it to include the folders of its last column. A listed folder ending in "*"
  forbids everything below that prefix. A last column "only `engine/base/`, ..." lets the room
  reach, inside its own floor, itself and the rooms listed, nothing else. A sub-folder with a row
  of its own follows that row instead of its parent's.
- "Root entries: `a`, `b/`, ..." lists everything the top folder may hold; any other file or
  folder there (tracked, or new and not ignored) is a fault, so stray output such as a test's
  picture never lands at the root unseen. A root folder that holds sources must be a floor or
  stand above the floors.

usage: check_layers.py [--root DIR] [--print-floors]
  (DIR holds ARCHITECTURE.md and the source folders; --print-floors prints, for each floor, the
  floors its files include, as the includes show them)
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys

ROW = re.compile(r"^\|\s*`([^`]+/)`\s*\|[^|]*\|([^|]*)\|\s*$")
FOLDER = re.compile(r"`([^`]+)`")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
FLOORS = re.compile(r"^Floors, lowest first:(.*)$")
ABOVE = re.compile(r"^Above the floors:(.*)$")
ROOT_ENTRIES = re.compile(r"^Root entries:(.*)$")
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def read_lines(architecture: pathlib.Path):
    return architecture.read_text(encoding="utf-8").splitlines()


def read_floors(lines):
    """Each floor's rank, from the one "Floors, lowest first:" line; None when there is none."""
    for line in lines:
        match = FLOORS.match(line)
        if match:
            ranks = {}
            for rank, group in enumerate(match.group(1).split("<")):
                for folder in FOLDER.findall(group):
                    ranks[folder.rstrip("/")] = rank
            return ranks
    return None


def read_named(lines, pattern):
    for line in lines:
        match = pattern.match(line)
        if match:
            return {name.rstrip("/") for name in FOLDER.findall(match.group(1))}
    return None


def read_rows(lines):
    """Each room's rule: ("never", folders) or ("only", folders); a room with an empty last column
    has a row of its own all the same, so that its parent's row does not hold for it."""
    rules = {}
    for line in lines:
        match = ROW.match(line)
        if not match:
            continue
        cell = match.group(2).strip()
        kind = "only" if cell.startswith("only") else "never"
        rules[match.group(1)] = (kind, FOLDER.findall(cell))
    return rules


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


def is_banned(include: str, banned: str) -> bool:
    if banned.endswith("*"):
        return include.startswith(banned[:-1])
    return include.startswith(banned)


def in_qt(path: str) -> bool:
    return "qt" in path.split("/")[:-1]


def sources(root: pathlib.Path, folder: str):
    base = root / folder
    if not base.is_dir():
        return
    for path in sorted(base.rglob("*")):
        if path.suffix in SOURCES and path.is_file():
            yield path.relative_to(root).as_posix(), path


def includes(path: pathlib.Path):
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if match and "/" in match.group(1):
            yield number, match.group(1)


class Check:
    def __init__(self, root: pathlib.Path, lines):
        self.root = root
        self.ranks = read_floors(lines) or {}
        self.above = read_named(lines, ABOVE) or set()
        self.rows = read_rows(lines)
        self.faults = 0

    def fault(self, text: str):
        print(text)
        self.faults += 1

    def floor_rule(self, rel: str, number: int, include: str):
        own = rel.split("/", 1)[0]
        top = include.split("/", 1)[0]
        where = f"{rel}:{number}: includes {include}"
        if top in self.above:
            self.fault(f"{where}, but no floor includes {top}/")
        elif top in self.ranks and top != own:
            if self.ranks[top] > self.ranks[own]:
                self.fault(f"{where}, but {own}/ stands below {top}/ (the include runs up)")
            elif self.ranks[top] == self.ranks[own]:
                self.fault(f"{where}, but {own}/ and {top}/ stand side by side (the include runs sideways)")
        if in_qt(include) and not in_qt(rel):
            self.fault(f"{where}, but only a qt/ folder includes a qt/ folder")

    def row_rule(self, rel: str, number: int, include: str):
        rows = [folder for folder in self.rows if rel.startswith(folder)]
        if not rows:
            return
        folder = max(rows, key=len)
        kind, listed = self.rows[folder]
        if kind == "only":
            # Inside its own floor the room reaches itself and the rooms listed, nothing else.
            floor = folder.split("/", 1)[0] + "/"
            if include.startswith(floor) and not include.startswith(folder) and not in_qt(include) \
                    and not any(include.startswith(room) for room in listed):
                self.fault(f"{rel}:{number}: includes {include}, but {folder} includes only "
                           f"{', '.join(listed) or 'itself'} of {floor}")
            return
        for rule in listed:
            # A folder may include itself, except a sub-folder its row names (its qt/ floor).
            if is_banned(include, rule) and (rule.startswith(folder) or not include.startswith(folder)):
                self.fault(f"{rel}:{number}: includes {include}, but {folder} never includes {rule}")

    def run(self) -> None:
        for folder in sorted(self.rows):
            if not (self.root / folder).is_dir():
                self.fault(f"check_layers: {folder} is named in ARCHITECTURE.md but does not exist")
        for floor in sorted(self.ranks):
            if not (self.root / floor).is_dir():
                self.fault(f"check_layers: the floor {floor}/ is named in ARCHITECTURE.md but does not exist")
            for rel, path in sources(self.root, floor):
                for number, include in includes(path):
                    self.floor_rule(rel, number, include)
                    self.row_rule(rel, number, include)

    def check_root(self, allowed) -> None:
        for entry in sorted(root_entries(self.root) - allowed):
            self.fault(f"{entry}: not a documented root entry (Root entries in ARCHITECTURE.md)")
        if not self.ranks:
            return
        for entry in sorted(allowed - set(self.ranks) - self.above):
            if (self.root / entry).is_dir() and any(sources(self.root, entry)):
                self.fault(f"{entry}/: holds sources but is neither a floor nor above the floors")


def floor_graph(check: Check):
    """For each floor, the floors its files include, with the number of includes."""
    graph = {}
    for floor in sorted(check.ranks, key=lambda f: (check.ranks[f], f)):
        counts = {}
        for _rel, path in sources(check.root, floor):
            for _number, include in includes(path):
                top = include.split("/", 1)[0]
                if top != floor and (top in check.ranks or top in check.above):
                    counts[top] = counts.get(top, 0) + 1
        graph[floor] = counts
    return graph


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=str(pathlib.Path(__file__).resolve().parent.parent))
    parser.add_argument("--print-floors", action="store_true",
                        help="print the floors each floor's includes reach, lowest first")
    args = parser.parse_args()
    root = pathlib.Path(args.root)
    architecture = root / "ARCHITECTURE.md"
    if not architecture.is_file():
        print(f"check_layers: {architecture} is missing", file=sys.stderr)
        return 2
    lines = read_lines(architecture)
    check = Check(root, lines)
    if not check.ranks and not check.rows:
        print("check_layers: ARCHITECTURE.md names no floors and no rooms with rules", file=sys.stderr)
        return 2
    if args.print_floors:
        for floor, counts in floor_graph(check).items():
            reached = ", ".join(f"{top}/ ({n})" for top, n in sorted(counts.items(), key=lambda i: check.ranks.get(i[0], 99)))
            print(f"{check.ranks[floor]} {floor}/: {reached or 'nothing above platform'}")
        return 0
    check.run()
    allowed = read_named(lines, ROOT_ENTRIES)
    if allowed is not None:
        check.check_root(allowed)
    if check.faults:
        print(f"check_layers: {check.faults} broken rule(s)", file=sys.stderr)
        return 1
    root_note = "" if allowed is None else f"; the root holds only its {len(allowed)} documented entries"
    print(f"check_layers: {len(check.ranks)} floors and {len(check.rows)} rooms keep their rules{root_note}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
