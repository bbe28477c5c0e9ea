#!/usr/bin/python3
"""Writes a small host-application model as a folder tree, for "gsf createole" to turn into a
model file: folders are storages, files are streams ("NodeData" = data block 0).

    hsvtree.py DIR GENERATION

Root THostApp.0 with InitialScreen "Sign On"; screens "Sign On" (THostScreen.1), "Menu"
(THostScreen.2) and "Later" (THostScreen.10, listed after the shorter names); links on ENTER
and PF3. Generations below 5 refer by id only; from 5 on the id is followed by the GUID."""
import os
import struct
import sys
import uuid


def integer(v):
    if -128 <= v <= 127:
        return b'\x02' + struct.pack('<b', v)
    if -32768 <= v <= 32767:
        return b'\x03' + struct.pack('<h', v)
    return b'\x04' + struct.pack('<i', v)


def string(s):
    b = s.encode('latin-1')
    return b'\x06' + bytes([len(b)]) + b


GUIDS = {}


def guid(node_id):
    return GUIDS.setdefault(node_id, uuid.uuid4().bytes_le)


def common(gen, version, node_id, desc):
    out = integer(gen << 8 | version) + integer(node_id)
    if gen >= 4:
        out += guid(node_id)
    out += string('') + string(desc)
    if gen >= 1:
        out += integer(0)
    if gen == 2:
        out += b'\x08'
    if gen >= 3:
        out += integer(0)
    if gen >= 6:
        out += integer(0)
    return out


def reference(gen, node_id):
    out = integer(node_id)
    if gen >= 5 and node_id > 0:
        out += guid(node_id)
    return out


def app(gen, initial):
    out = common(gen, 8, 1, 'Demo') + string('')
    if gen < 7:
        out += string('') + string('')
    out += string('')
    if gen >= 2:
        out += string('')
    if gen >= 4:
        out += reference(gen, initial)
    return out


def screen(gen, node_id, desc, cursor):
    return common(gen, 4, node_id, desc) + integer(cursor) + b''.join(string(c) for c in 'AB\x18P\x00')


def link(gen, node_id, desc, target, aid):
    return (common(gen, 4, node_id, desc) + reference(gen, target) + reference(gen, 0) + string('') +
            string('') + integer(aid) + integer(0) + integer(0))


def put(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def main():
    top, gen = sys.argv[1], int(sys.argv[2])
    root = os.path.join(top, 'THostApp.0')
    put(os.path.join(root, 'NodeData'), app(gen, 10))
    put(os.path.join(root, 'THostScreen.1', 'NodeData'), screen(gen, 10, 'Sign On', 521))
    put(os.path.join(root, 'THostScreen.1', 'THostScreenLink.1', 'NodeData'), link(gen, 20, 'Sign in', 11, 24))
    put(os.path.join(root, 'THostScreen.2', 'NodeData'), screen(gen, 11, 'Menu', 1687))
    put(os.path.join(root, 'THostScreen.2', 'THostScreenLink.1', 'NodeData'), link(gen, 21, 'Exit', 10, 2))
    put(os.path.join(root, 'THostScreen.10', 'NodeData'), screen(gen, 12, 'Later', 1))
    return 0


if __name__ == '__main__':
    sys.exit(main())
