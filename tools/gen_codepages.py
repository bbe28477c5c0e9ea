#!/usr/bin/env python3
"""Builds the 60 built-in EBCDIC code-page tables from glibc's iconv converters.

Each table maps a host byte to a display byte: host byte -> Unicode (glibc's
converter for the host page) -> display code page byte (glibc's converter for
the Windows code page the table is shown in).

Writes resources/codepages/<name>.txt (one readable file per table),
engine/codepage/OrvCodePageData.cpp (the same tables compiled into the engine) and
emulator/qt/DisplayCodePageData.cpp (display byte -> Unicode for the Windows code
pages the tables are shown in; the screen widget draws through it).
Run again at any time; the output depends only on the installed glibc.
    tools/gen_codepages.py           write the files
    tools/gen_codepages.py --check   exit 1 when the committed files differ
"""
import ctypes
import ctypes.util
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SUB = 0x1A  # display byte for a host byte the display page cannot show
NEL = 0x85  # EBCDIC new line keeps its ISO-8859-1 position

# name, glibc source charset, display code page, note
# A source "A+B" means: decode with A to a byte value (Latin-1), then read that byte with B.
PAGES = [
    ("CP037", "IBM037", 1252, ""),
    ("CP037/2", "IBM037", 1252, ""),
    ("CP1025", "IBM1025", 1251, ""),
    ("CP1026", "IBM1026", 1254, ""),
    ("CP1047", "IBM1047", 1252, ""),
    ("CP1097", "IBM1097", 1256, ""),
    ("CP1112", "IBM1112", 1257, ""),
    ("CP1122", "IBM1122", 1257, ""),
    ("CP1123", "IBM1123", 1251, ""),
    ("CP1130", "IBM1130", 1258, ""),
    ("CP1132", "IBM1132", 1252, "Lao has no Windows code page; shown in Windows-1252, Lao letters become SUB"),
    ("CP1140", "IBM1140", 1252, ""),
    ("CP1141", "IBM1141", 1252, ""),
    ("CP1142", "IBM1142", 1252, ""),
    ("CP1143", "IBM1143", 1252, ""),
    ("CP1144", "IBM1144", 1252, ""),
    ("CP1145", "IBM1145", 1252, ""),
    ("CP1146", "IBM1146", 1252, ""),
    ("CP1147", "IBM1147", 1252, ""),
    ("CP1148", "IBM1148", 1252, ""),
    ("CP1149", "IBM1149", 1252, ""),
    ("CP1153", "IBM1153", 1250, ""),
    ("CP1154", "IBM1154", 1251, ""),
    ("CP1155", "IBM1155", 1254, ""),
    ("CP1156", "IBM1156", 1257, ""),
    ("CP1157", "IBM1157", 1257, ""),
    ("CP1158", "IBM1158", 1251, ""),
    ("CP1160", "IBM1160", 874, ""),
    ("CP1164", "IBM1164", 1258, ""),
    ("CP1252", "CP1252", 1252, "host data already in the display page: identity"),
    ("CP256", "IBM256", 1252, ""),
    ("CP273", "IBM273", 1252, ""),
    ("CP274", "IBM274", 1252, ""),
    ("CP275", "IBM275", 1252, ""),
    ("CP277", "IBM277", 1252, ""),
    ("CP278", "IBM278", 1252, ""),
    ("CP280", "IBM280", 1252, ""),
    ("CP284", "IBM284", 1252, ""),
    ("CP285", "IBM285", 1252, ""),
    ("CP297", "IBM297", 1252, ""),
    ("CP2975", "IBM037", 1252, "glibc has no converter for 2975; nearest page used: IBM037"),
    ("CP2978", "IBM037", 1252, "glibc has no converter for 2978; nearest page used: IBM037"),
    ("CP2979", "IBM037", 1252, "glibc has no converter for 2979; nearest page used: IBM037"),
    ("CP2979/2", "IBM037", 1252, "glibc has no converter for 2979; nearest page used: IBM037"),
    ("CP420", "IBM420", 1256, ""),
    ("CP423", "IBM423", 1253, ""),
    ("CP424", "IBM424", 1255, ""),
    ("CP425", "IBM420", 1256, "glibc has no converter for 425 (Arabic/Latin); nearest page used: IBM420"),
    ("CP4971", "IBM4971", 1253, ""),
    ("CP500", "IBM500", 1252, ""),
    ("CP5123", "IBM1140", 1252, "glibc has no converter for 5123; nearest page used: IBM1140"),
    ("CP5348", "CP1252", 1252, "5348 is Windows-1252 with the euro: identity"),
    ("CP803", "IBM803", 1255, ""),
    ("CP850", "IBM850", 1252, ""),
    ("CP870", "IBM870", 1250, ""),
    ("CP871", "IBM871", 1252, ""),
    ("CP875", "IBM875", 1253, ""),
    ("CP880", "IBM880", 1251, ""),
    ("CP905", "IBM905", 1254, ""),
    ("CP924", "IBM1047+ISO-8859-15", 1252,
     "glibc has no converter for 924; built as IBM1047's layout read as ISO-8859-15 (Latin-9)"),
]

RULES = [
    "host byte -> Unicode (source) -> display code page byte",
    "unmappable: 0x1A (SUB), except U+0085 (NEL) -> 0x85",
    "'/2' pages are one-to-one: unmappable host bytes take the display byte equal to",
    "  their code point when it is free, then the remaining free bytes in ascending order",
]


class Iconv:
    """glibc iconv through ctypes, one character at a time."""

    def __init__(self):
        libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self._open = libc.iconv_open
        self._open.restype = ctypes.c_void_p
        self._open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self._conv = libc.iconv
        self._conv.restype = ctypes.c_size_t
        self._conv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                               ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                               ctypes.POINTER(ctypes.c_size_t)]
        self._cache = {}

    def _descriptor(self, to, frm):
        key = (to, frm)
        if key not in self._cache:
            cd = self._open(to.encode(), frm.encode())
            if cd is None or cd == ctypes.c_void_p(-1).value:
                sys.exit(f"glibc iconv cannot convert {frm} to {to}")
            self._cache[key] = cd
        return self._cache[key]

    def convert(self, to, frm, data):
        """The converted bytes, or None when glibc refuses the input."""
        cd = self._descriptor(to, frm)
        self._conv(cd, None, None, None, None)  # reset any shift state
        src = ctypes.create_string_buffer(data, len(data))
        out = ctypes.create_string_buffer(64)
        inp = ctypes.c_char_p(ctypes.addressof(src))
        inleft = ctypes.c_size_t(len(data))
        outp = ctypes.c_char_p(ctypes.addressof(out))
        outleft = ctypes.c_size_t(64)
        if self._conv(cd, ctypes.byref(inp), ctypes.byref(inleft),
                      ctypes.byref(outp), ctypes.byref(outleft)) == ctypes.c_size_t(-1).value:
            return None
        if inleft.value != 0:
            return None
        # flush what a combining-aware converter may still hold
        if self._conv(cd, None, None, ctypes.byref(outp), ctypes.byref(outleft)) == ctypes.c_size_t(-1).value:
            return None
        return out.raw[:64 - outleft.value]


def display_charset(page):
    return "WINDOWS-874" if page == 874 else f"CP{page}"


def code_point(iconv, source, byte):
    """Unicode code point of one host byte, or None when the page does not define it."""
    steps = source.split("+")
    for i, step in enumerate(steps):
        text = iconv.convert("UTF-32LE", step, bytes([byte]))
        if text is None or len(text) != 4:
            return None
        cp = int.from_bytes(text, "little")
        if i + 1 < len(steps):
            if cp > 0xFF:
                return None
            byte = cp
    return cp


def to_display(iconv, charset, cp):
    out = iconv.convert(charset, "UTF-32LE", cp.to_bytes(4, "little"))
    if out is None or len(out) != 1:
        return None
    return out[0]


def build(iconv, name, source, page):
    charset = display_charset(page)
    if source == charset:
        return list(range(256))
    points = [code_point(iconv, source, b) for b in range(256)]
    table = [None] * 256
    for b, cp in enumerate(points):
        if cp is not None:
            table[b] = to_display(iconv, charset, cp)
    if not name.endswith("/2"):
        return [t if t is not None else (NEL if points[b] == 0x85 else SUB) for b, t in enumerate(table)]
    used = {t for t in table if t is not None}
    for b, cp in enumerate(points):
        if table[b] is None and cp is not None and cp < 0x100 and cp not in used:
            table[b] = cp
            used.add(cp)
    free = iter(sorted(set(range(256)) - used))
    for b in range(256):
        if table[b] is None:
            table[b] = next(free)
    assert sorted(table) == list(range(256)), name
    return table


def file_stem(name):
    return name.replace("/", "_")


def resource_text(name, source, page, note, table):
    lines = [
        "# Host-to-display translation table; generated by tools/gen_codepages.py, do not edit.",
        f"# name: {name}",
        f"# display: {page}",
        f"# source: glibc iconv {source}",
    ]
    if note:
        lines.append(f"# note: {note}")
    lines += [f"# rule: {r}" for r in RULES]
    for row in range(16):
        lines.append(" ".join(f"{v:02X}" for v in table[row * 16:row * 16 + 16]))
    return "\n".join(lines) + "\n"


def cpp_text(tables):
    out = [
        "// Generated by tools/gen_codepages.py from glibc iconv; do not edit.",
        "// The readable form of every table is in resources/codepages/.",
        '#include "engine/codepage/OrvCodePageData.h"',
        "",
        "namespace orv {",
        "namespace {",
        "",
        "constexpr CodePageResource kCodePages[] = {",
    ]
    for name, source, page, note, table in tables:
        comment = f"  // {note}" if note else ""
        out.append(f'    {{"{name}", {page}, {{{{{comment}')
        for row in range(16):
            out.append("        " + ", ".join(f"0x{v:02X}" for v in table[row * 16:row * 16 + 16]) + ",")
        out.append("    }}},")
    out += [
        "};",
        "",
        "}  // namespace",
        "",
        "std::span<const CodePageResource> BuiltInCodePages() { return kCodePages; }",
        "",
        "}  // namespace orv",
    ]
    return "\n".join(out) + "\n"


DISPLAY_PAGES = [874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]


def display_to_unicode(iconv, page):
    """Code point of each display byte; controls and bytes the page leaves undefined are blanks."""
    table = []
    for b in range(256):
        text = None if b < 0x20 or b == 0x7F else iconv.convert("UTF-32LE", display_charset(page), bytes([b]))
        cp = int.from_bytes(text, "little") if text is not None and len(text) == 4 else 0x20
        table.append(0x20 if cp < 0x20 or 0x7F <= cp < 0xA0 else cp)
    return table


def display_cpp_text(iconv):
    out = [
        "// Generated by tools/gen_codepages.py from glibc iconv; do not edit.",
        '#include "emulator/qt/DisplayCodePages.h"',
        "",
        "namespace orv {",
        "namespace {",
        "",
        "constexpr DisplayCodePage kDisplayPages[] = {",
    ]
    for page in DISPLAY_PAGES:
        table = display_to_unicode(iconv, page)
        out.append(f"    {{{page}, {{{{")
        for row in range(32):
            out.append("        " + ", ".join(f"0x{v:04X}" for v in table[row * 8:row * 8 + 8]) + ",")
        out.append("    }}},")
    out += [
        "};",
        "",
        "}  // namespace",
        "",
        "std::span<const DisplayCodePage> DisplayCodePages() { return kDisplayPages; }",
        "",
        "}  // namespace orv",
    ]
    return "\n".join(out) + "\n"


def outputs():
    iconv = Iconv()
    tables = [(n, s, p, note, build(iconv, n, s, p)) for n, s, p, note in PAGES]
    files = {ROOT / "resources" / "codepages" / f"{file_stem(n)}.txt": resource_text(n, s, p, note, t)
             for n, s, p, note, t in tables}
    files[ROOT / "engine" / "codepage" / "OrvCodePageData.cpp"] = cpp_text(tables)
    files[ROOT / "emulator" / "qt" / "DisplayCodePageData.cpp"] = display_cpp_text(iconv)
    return files


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for path, text in outputs().items():
        if check:
            if not path.exists() or path.read_text(encoding="ascii") != text:
                stale.append(path)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="ascii", newline="\n")
    if stale:
        print("out of date:", *map(str, stale), sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
