#!/usr/bin/python3
"""Dumps a compound file as text with python3-olefile, as an independent reader.

Lines:
  storage PATH
  stream PATH SIZE FNV1A64
  order PATH: NAME,NAME,...   children in the in-order walk of the storage's red-black tree
  redblack PATH ok|bad        whether that tree keeps the red-black rules
PATH joins names with "/" (the root is "/"); names are UTF-8.
"""
import sys

import olefile

NOSTREAM = 0xFFFFFFFF
RED, BLACK = 0, 1


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return '%016x' % h


def in_order(ole, sid, out):
    stack = []
    while stack or sid != NOSTREAM:
        while sid != NOSTREAM:
            stack.append(sid)
            sid = ole.direntries[sid].sid_left
        sid = stack.pop()
        out.append(sid)
        sid = ole.direntries[sid].sid_right


def black_height(ole, sid, parent_red):
    """Black nodes on every path below sid, or None when the rules are broken."""
    if sid == NOSTREAM:
        return 0
    entry = ole.direntries[sid]
    red = entry.color == RED
    if red and parent_red:
        return None
    left = black_height(ole, entry.sid_left, red)
    right = black_height(ole, entry.sid_right, red)
    if left is None or right is None or left != right:
        return None
    return left + (0 if red else 1)


def walk(ole, entry, path, lines):
    lines.append('storage ' + (path or '/'))
    root_sid = entry.sid_child
    order = []
    in_order(ole, root_sid, order)
    names = [ole.direntries[s].name for s in order]
    lines.append('order %s: %s' % (path or '/', ','.join(names)))
    ok = root_sid == NOSTREAM or (ole.direntries[root_sid].color == BLACK and
                                  black_height(ole, root_sid, False) is not None)
    lines.append('redblack %s %s' % (path or '/', 'ok' if ok else 'bad'))
    for sid in order:
        child = ole.direntries[sid]
        child_path = path + '/' + child.name
        if child.entry_type == olefile.STGTY_STORAGE:
            walk(ole, child, child_path, lines)
        else:
            data = ole.openstream(child_path[1:].split('/')).read()
            lines.append('stream %s %d %s' % (child_path, len(data), fnv1a64(data)))


def main():
    ole = olefile.OleFileIO(sys.argv[1])
    lines = []
    walk(ole, ole.root, '', lines)
    sys.stdout.buffer.write(('\n'.join(lines) + '\n').encode('utf-8'))


if __name__ == '__main__':
    main()
