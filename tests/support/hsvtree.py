#!/usr/bin/python3
"""Writes a small host-application model as a folder tree, for "gsf createole" to turn into a
model file: folders are storages, files are streams ("NodeData" = data block 0).

    hsvtree.py DIR GENERATION
    hsvtree.py DIR play

Root THostApp.0 with InitialScreen "Sign On"; screens "Sign On" (THostScreen.1), "Menu"
(THostScreen.2) and "Later" (THostScreen.10, listed after the shorter names); links on ENTER
and PF3. Generations below 5 refer by id only; from 5 on the id is followed by the GUID.

"play" writes a model to be played (generation 7, screens with their fields in block 1):
"Sign On" (the user field R5C20 takes the input) goes on ENTER to "Refused", or to "Menu"
when the user field holds "demo"; "Refused" goes back on ENTER. The group "Application" holds
"Menu" (PF8 to "Reports") and "Reports" (a timed action of 1000 ms back to "Menu"), and its
own action: PF3 to "Sign On"."""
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


def field(gen, node_id, row, col, length, data, unprotected):
    # Attr: bit 1 attUnProtected, else bit 0 attProtected; Eab; HTMLType; Data;
    # TestFieldType; TestFlags; MatchValue.
    attr = 2 if unprotected else 1
    return (common(gen, 6, node_id, 'R%dC%d' % (row, col)) + integer(row) + integer(col) + integer(length) +
            integer(attr) + string('\x00') + integer(0) + string(data) + integer(0) + integer(0) + string(data))


def fields(gen, first_id, entries):
    """Block 1 of a screen: the list of its fields, (row, col, length, data, unprotected)."""
    out = b'\x01'
    for i, (row, col, length, data, unprotected) in enumerate(entries):
        out += field(gen, first_id + i, row, col, length, data, unprotected)
    return out + b'\x00'


def action(gen, node_id, desc, target, aid, field_name='', field_data='', async_time=0):
    return (common(gen, 4, node_id, desc) + reference(gen, target) + reference(gen, 0) + string(field_name) +
            string(field_data) + integer(aid) + integer(0) + integer(async_time))


ENTER, PF03, PF08, NONE = 24, 2, 7, 33


def play(top):
    gen = 7
    root = os.path.join(top, 'THostApp.0')
    put(os.path.join(root, 'NodeData'), app(gen, 10))
    sign_on = os.path.join(root, 'THostScreen.1')
    put(os.path.join(sign_on, 'NodeData'), screen(gen, 10, 'Sign On', 1))
    put(os.path.join(sign_on, 'NodeData1'), fields(gen, 100, [
        (1, 30, 7, 'SIGN ON', False), (5, 10, 5, 'User:', False), (5, 20, 8, '', True),
        (24, 2, 8, 'PF3=Exit', False)]))
    # Both match ENTER with "demo" typed: the later one wins.
    put(os.path.join(sign_on, 'THostScreenLink.1', 'NodeData'), action(gen, 20, 'Refuse', 13, ENTER))
    put(os.path.join(sign_on, 'THostScreenLink.2', 'NodeData'),
        action(gen, 21, 'Sign in', 11, ENTER, 'R5C20', ' DEMO '))
    group = os.path.join(root, 'THostGroup.2')
    put(os.path.join(group, 'NodeData'), common(gen, 1, 30, 'Application'))
    menu = os.path.join(group, 'THostScreen.1')
    put(os.path.join(menu, 'NodeData'), screen(gen, 11, 'Menu', 1))
    put(os.path.join(menu, 'NodeData1'), fields(gen, 110, [
        (1, 30, 9, 'MAIN MENU', False), (3, 2, 10, '1. Reports', False)]))
    put(os.path.join(menu, 'THostScreenLink.1', 'NodeData'), action(gen, 22, 'Reports', 12, PF08))
    reports = os.path.join(group, 'THostScreen.2')
    put(os.path.join(reports, 'NodeData'), screen(gen, 12, 'Reports', 1))
    put(os.path.join(reports, 'NodeData1'), fields(gen, 120, [(1, 30, 7, 'REPORTS', False)]))
    put(os.path.join(reports, 'THostScreenLink.1', 'NodeData'), action(gen, 23, 'Back', 11, NONE, async_time=1000))
    put(os.path.join(group, 'THostScreenLink.3', 'NodeData'), action(gen, 24, 'Exit', 10, PF03))
    refused = os.path.join(root, 'THostScreen.3')
    put(os.path.join(refused, 'NodeData'), screen(gen, 13, 'Refused', 1))
    put(os.path.join(refused, 'NodeData1'), fields(gen, 130, [(1, 30, 14, 'NOT AUTHORIZED', False)]))
    put(os.path.join(refused, 'THostScreenLink.1', 'NodeData'), action(gen, 25, 'Again', 10, ENTER))
    return 0


def put(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def main():
    if sys.argv[2] == 'play':
        return play(sys.argv[1])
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
