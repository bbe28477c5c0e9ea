#!/usr/bin/env python3
"""What the scripts' picture checks read from a PNG: its size, or how many pixels have one colour
(8-bit RGB or RGBA).

    png.py size PICTURE            prints WIDTHxHEIGHT; fails when the file is no PNG
    png.py count PICTURE RRGGBB    prints the number of pixels of that colour
    png.py colours PICTURE         prints "RRGGBB count" for every colour in the picture
    png.py terminal-colours PICTURE  the same over the rows that are mostly black: a terminal's
                                   screen, without the panels around it
"""
import struct, sys, zlib

if sys.argv[1] == "size":
    data = open(sys.argv[2], "rb").read(24)
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    print("%dx%d" % struct.unpack(">II", data[16:24]))
    sys.exit(0)
command = sys.argv[1]
sys.argv = sys.argv[1:]
data = open(sys.argv[1], "rb").read()
want = bytes(int(sys.argv[2][i:i + 2], 16) for i in (0, 2, 4)) if command == "count" else b""
pos, idat, head = 8, b"", None
while pos < len(data):
    size, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + size]
    if kind == b"IHDR": head = struct.unpack(">IIBBBBB", body)
    if kind == b"IDAT": idat += body
    pos += 12 + size
width, height, depth, colour = head[:4]
assert depth == 8 and colour in (2, 6), "unexpected PNG kind"
bpp = 3 if colour == 2 else 4
raw, stride, rows, prev = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
# Most rows are unfiltered or "up"; only the others need the byte-by-byte loop.
for y in range(height):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    if f == 2:
        line = bytearray((x + b) & 0xFF for x, b in zip(line, prev))
    elif f != 0:
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1:
                pred = a
            elif f == 3:
                pred = (a + b) // 2
            else:
                p = a + b - c
                pred = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)
            line[i] = (line[i] + pred) & 0xFF
    rows.append(line)
    prev = line
if command in ("colours", "terminal-colours"):
    seen = {}
    black = bytes(bpp) if bpp == 3 else b"\0\0\0\xff"
    for line in rows:
        if command == "terminal-colours" and line.count(black) * bpp * 2 < len(line):
            continue
        for i in range(0, len(line), bpp):
            key = bytes(line[i:i + 3])
            seen[key] = seen.get(key, 0) + 1
    for key, n in sorted(seen.items()):
        print(key.hex().upper(), n)
    sys.exit(0)
count = 0
for line in rows:
    i = line.find(want)
    while i >= 0:
        if i % bpp == 0:
            count += 1
        i = line.find(want, i + 1)
print(count)
