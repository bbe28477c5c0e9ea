#!/usr/bin/env python3
"""Lists every class of namespace orv that is defined in more than one source folder.

Two classes of one name in two folders break the one-definition rule inside liborvlib.so:
the linker keeps one of their inline members and vtables and drops the other without a word.
The static libraries linked into it are read with `nm -C -l --defined-only`, each function of
orv::X is traced to the file that defines it, and a class whose
symbols come from more than one folder is printed with those folders.

usage: class_owners.py [--build DIR] [--source TREE] [ARCHIVE ...]   (default: the orv_* archives under DIR)
exit status 1 when a class has more than one home.
"""
import argparse
import collections
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
PREFIX = re.compile(r"^(?:vtable for |typeinfo for |typeinfo name for |VTT for |construction vtable for )?")


def top_level_parts(name: str):
    """The ::-separated parts of a demangled name, outside <> and () brackets."""
    parts, depth, start, i = [], 0, 0, 0
    while i < len(name):
        ch = name[i]
        if ch in "<(":
            depth += 1
        elif ch in ">)":
            depth -= 1
        elif depth == 0 and name.startswith("::", i):
            parts.append(name[start:i])
            start = i + 2
            i += 1
        elif depth == 0 and ch == " ":
            break
        i += 1
    parts.append(name[start:i])
    return parts


def class_of(symbol: str):
    """orv::X (or orv::ns::X) for a member or table of class X; None for anything else."""
    rest = PREFIX.sub("", symbol, count=1)
    if not rest.startswith("orv::"):
        return None
    parts = top_level_parts(rest)
    tables = rest != symbol
    for index in range(1, len(parts)):
        part = parts[index]
        if "(" in part or part.startswith("{"):
            return None
        if part[:1].isupper():
            # A member needs a part after the class; a table names the class itself.
            if index + 1 < len(parts) or tables:
                return "::".join(parts[: index + 1])
            return None
    return None


def is_structor(symbol: str, owner: str) -> bool:
    name = owner.rsplit("::", 1)[1].split("<", 1)[0]
    return re.search(rf"::~?{re.escape(name)}\(", symbol) is not None


def folder_of(source: str, root: pathlib.Path):
    path = pathlib.Path(source.rsplit(":", 1)[0])
    try:
        return path.resolve().relative_to(root).parent.as_posix()
    except ValueError:
        return None


def homes(archives, root: pathlib.Path):
    found = collections.defaultdict(set)
    for archive in archives:
        listing = subprocess.run(["nm", "-C", "-l", "--defined-only", str(archive)],
                                 check=True, capture_output=True, text=True).stdout
        for line in listing.splitlines():
            fields = line.split(" ", 2)
            if len(fields) < 3 or "\t" not in fields[2]:
                continue
            if fields[1] not in "TtWw":
                continue  # data (vtables, typeinfo) carries no trustworthy line
            symbol, source = fields[2].rsplit("\t", 1)
            if fields[1] in "Ww" and not source.rsplit(":", 1)[0].endswith(".h"):
                continue  # members the compiler made carry the line of a use, not of the class
            owner = class_of(symbol)
            if owner and fields[1] in "Ww" and is_structor(symbol, owner):
                continue  # an inherited or implicit constructor carries its base's line
            folder = folder_of(source, root) if owner else None
            if owner and folder and not folder.startswith("build"):
                found[owner].add(folder)
    return found


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--source", default=str(ROOT), help="the tree the archives were built from")
    parser.add_argument("archives", nargs="*")
    args = parser.parse_args()
    archives = [pathlib.Path(a) for a in args.archives] or sorted(
        p for p in pathlib.Path(args.build).rglob("liborv_*.a") if "/tests/" not in p.as_posix())
    if not archives:
        print(f"class_owners: no orv_* archives under {args.build}", file=sys.stderr)
        return 2
    clashes = {name: folders for name, folders in homes(archives, pathlib.Path(args.source).resolve()).items() if len(folders) > 1}
    for name in sorted(clashes):
        print(f"{name}: {', '.join(sorted(clashes[name]))}")
    print(f"class_owners: {len(clashes)} class name(s) with more than one home in {len(archives)} archive(s)",
          file=sys.stderr)
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
