"""The host side of an IND$FILE transfer for the 3270 demo host: the
command typed at the menu's command line (TSO, VM and CICS syntax), the host
files (EBCDIC records), and the DFT exchange that moves one file.

A host file is a list of EBCDIC records with a record format (F, V or U)
and a record length. With --files DIR the demo host keeps each one in
DIR/NAME as records, each a 4-byte big-endian length and its bytes, so that
a test can read what a PUT stored and write what a GET is to find.

How PC bytes become records and back:
  ASCII   bytes translate with the standard tables below; with CRLF the
          data splits at CR LF (a final line without one is a record too),
          without it into LRECL pieces. A GET joins the records, each
          followed by CR LF with CRLF; F records lose their padding blanks.
  BINARY  the bytes stay as they are: LRECL pieces (CRLF splits first when
          given), never padded.
  RECFM   F pads each ASCII record with EBCDIC blanks to LRECL, V and U keep
          its length; a record longer than LRECL splits into LRECL pieces.
          A new file without RECFM is V; LRECL defaults to 80 for F, 255 for V
          and 32760 for U. APPEND adds to an existing file.
"""

import dataclasses
import os
import re
import threading
from typing import Callable, Dict, List, Optional, Tuple

import demoapp  # beside this file

# Standard tables: entry a is the EBCDIC byte of ASCII byte a, and back.
ASCII_TO_EBCDIC = bytes.fromhex(
    "00010203372D2E2F16050A0B0C0D0E0F" "101112133C3D322618193F271C1D1E1F"
    "405A7F7B5B6C507D4D5D5C4E6B604B61" "F0F1F2F3F4F5F6F7F8F97A5E4C7E6E6F"
    "7CC1C2C3C4C5C6C7C8C9D1D2D3D4D5D6" "D7D8D9E2E3E4E5E6E7E8E94AE04F5F6D"
    "79818283848586878889919293949596" "979899A2A3A4A5A6A7A8A9C06AD0A107"
    "202122232415061728292A2B2C090A1B" "30311A333435360838393A3B04143EE1"
    "41424344454647484951525354555657" "58596263646566676869707172737475"
    "767778808A8B8C8D8E8F909A9B9C9D9E" "9FA0AAABACADAEAFB0B1B2B3B4B5B6B7"
    "B8B9BABBBCBDBEBFCACBCCCDCECFDADB" "DCDDDEDFEAEBECEDEEEFFAFBFCFDFEFF")
EBCDIC_TO_ASCII = bytes.fromhex(
    "000102039C09867F978D0A0B0C0D0E0F" "101112139D8508871819928F1C1D1E1F"
    "808182838400171B88898A8B8C050607" "909116939495960498999A9B14159E1A"
    "20A0A1A2A3A4A5A6A7A85B2E3C282B5D" "26A9AAABACADAEAFB0B121242A293B5E"
    "2D2FB2B3B4B5B6B7B8B97C2C255F3E3F" "BABBBCBDBEBFC0C1C2603A2340273D22"
    "C3616263646566676869C4C5C6C7C8C9" "CA6A6B6C6D6E6F707172CBCCCDCECFD0"
    "D17E737475767778797AD2D3D4D5D6D7" "D8D9DADBDCDDDEDFE0E1E2E3E4E5E6E7"
    "7B414243444546474849E8E9EAEBECED" "7D4A4B4C4D4E4F505152EEEFF0F1F2F3"
    "5C9F535455565758595AF4F5F6F7F8F9" "30313233343536373839FAFBFCFDFEFF")
assert len(ASCII_TO_EBCDIC) == 256 and len(EBCDIC_TO_ASCII) == 256

EBCDIC_BLANK = 0x40
HOST_NAME = re.compile(r"[A-Z0-9$#@_.\-]{1,44}")
MAX_HOST_FILE = 64 * 1024 * 1024  # a PUT beyond this is refused, so a client cannot exhaust memory
DEFAULT_LRECL = {"F": 80, "V": 255, "U": 32760}
MAX_LRECL = 32760

# DFT requests, as the host sends them after 0xD0
OPEN, CLOSE, SET_CURSOR, GET, INSERT, DATA = 0x0012, 0x4112, 0x4511, 0x4611, 0x4711, 0x4704
AID_SF = 0x88
WSF = 0xF3
DATA_BLOCK = 16384 - 17  # bytes of one data request of a GET: a full buffer of the terminal


@dataclasses.dataclass
class HostFile:
    records: List[bytes]
    recfm: str = "V"
    lrecl: int = 255


@dataclasses.dataclass
class Command:
    """One parsed IND$FILE command."""
    put: bool                    # PC to host
    name: str
    options: Dict[str, Optional[str]]

    @property
    def ascii(self) -> bool:
        return "ASCII" in self.options

    @property
    def crlf(self) -> bool:
        return "CRLF" in self.options


class CommandError(Exception):
    pass


def parse_command(text: str) -> Optional[Command]:
    """None when the text is no IND$FILE command; CommandError for a bad one.
    TSO:  IND$FILE PUT name ASCII CRLF RECFM(F) LRECL(80) ...
    VM:   IND$FILE PUT fn ft fm (ASCII CRLF RECFM F LRECL 80 )
    CICS: IND$FILE PUT name (ASCII CRLF )"""
    words = text.strip().upper().split(None, 2)
    if not words or words[0] != "IND$FILE":
        return None
    if len(words) < 3 or words[1] not in ("GET", "PUT"):
        raise CommandError("Usage: IND$FILE GET|PUT name options")
    rest = words[2]
    bracket = re.search(r"(^|\s)\(", rest)  # VM and CICS: options after a free-standing "("
    if bracket:
        name_part, option_part = rest[:bracket.start()], rest[bracket.end():].replace(")", " ")
    else:
        name_part, _, option_part = rest.partition(" ")
    name = ".".join(name_part.split())
    if not HOST_NAME.fullmatch(name):
        raise CommandError(f"Host file name {name[:44]} is not valid.")
    tokens = re.sub(r"\(([^()]*)\)", r" \1 ", option_part).replace(",", " ").split()
    options: Dict[str, Optional[str]] = {}
    at = 0
    while at < len(tokens):
        word = tokens[at]
        at += 1
        if word in ("RECFM", "LRECL", "BLKSIZE"):
            if at >= len(tokens):
                raise CommandError(f"{word} needs a value.")
            options[word] = tokens[at]
            at += 1
        elif word == "SPACE":
            while at < len(tokens) and tokens[at].isdigit():
                at += 1
        elif word in ("ASCII", "CRLF", "BINARY", "APPEND", "TRACKS", "CYLINDERS", "AVBLOCK", "NOCRLF"):
            options[word] = None
        else:
            raise CommandError(f"Option {word[:20]} is not known.")
    if options.get("RECFM", "F") not in ("F", "V", "U"):
        raise CommandError("RECFM must be F, V or U.")
    if "LRECL" in options and not (options["LRECL"].isdigit() and 1 <= int(options["LRECL"]) <= MAX_LRECL):
        raise CommandError("LRECL must be 1 to 32760.")
    return Command(words[1] == "PUT", name, options)


class HostFiles:
    """The host's files, shared by all connections; on disk with a folder."""

    def __init__(self, folder: Optional[str]):
        self._folder = folder
        self._memory: Dict[str, HostFile] = {}
        self._lock = threading.Lock()

    def load(self, name: str) -> Optional[HostFile]:
        with self._lock:
            if self._folder is None:
                return self._memory.get(name)
            path = os.path.join(self._folder, name)
            if not os.path.isfile(path):
                return None
            with open(path, "rb") as file:
                return HostFile(read_records(file.read()), *self._shape(path))

    def store(self, name: str, host_file: HostFile) -> None:
        with self._lock:
            if self._folder is None:
                self._memory[name] = host_file
                return
            path = os.path.join(self._folder, name)
            with open(path + ".tmp", "wb") as file:
                file.write(write_records(host_file.records))
            os.replace(path + ".tmp", path)
            with open(path + ".fmt", "w", encoding="ascii") as file:
                file.write(f"{host_file.recfm} {host_file.lrecl}\n")

    @staticmethod
    def _shape(path: str) -> Tuple[str, int]:
        try:
            with open(path + ".fmt", encoding="ascii") as file:
                recfm, lrecl = file.read().split()
                return recfm, int(lrecl)
        except (OSError, ValueError):
            return "V", DEFAULT_LRECL["V"]


def read_records(data: bytes) -> List[bytes]:
    records, at = [], 0
    while at + 4 <= len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        records.append(data[at + 4:at + 4 + length])
        at += 4 + length
    return records


def write_records(records: List[bytes]) -> bytes:
    return b"".join(len(record).to_bytes(4, "big") + record for record in records)


def pc_to_records(data: bytes, command: Command, recfm: str, lrecl: int) -> List[bytes]:
    """The host records a PUT of data makes."""
    if command.ascii and data.endswith(b"\x1a"):
        data = data[:-1]  # the PC's end-of-file mark
    if command.crlf:
        lines = data.split(b"\r\n")
        if lines and lines[-1] == b"":
            lines.pop()
    else:
        lines = [data[at:at + lrecl] for at in range(0, len(data), lrecl)]
    records = []
    for line in lines:
        if command.ascii:
            line = line.translate(ASCII_TO_EBCDIC)
        pieces = [line[at:at + lrecl] for at in range(0, len(line), lrecl)] or [b""]
        for piece in pieces:
            if recfm == "F" and command.ascii:
                piece = piece.ljust(lrecl, bytes([EBCDIC_BLANK]))
            records.append(piece)
    return records


def records_to_pc(host_file: HostFile, command: Command) -> bytes:
    """The PC bytes a GET of the host file makes."""
    out = bytearray()
    for record in host_file.records:
        if command.ascii:
            if host_file.recfm == "F":
                record = record.rstrip(bytes([EBCDIC_BLANK]))
            record = record.translate(EBCDIC_TO_ASCII)
        out += record
        if command.crlf:
            out += b"\r\n"
    return bytes(out)


# ------------------------------------------------------------ DFT exchange

def sf(request: int, body: bytes) -> bytes:
    """One D0 structured field: length, D0, request, body."""
    return (5 + len(body)).to_bytes(2, "big") + bytes([0xD0]) + request.to_bytes(2, "big") + body


def open_sf(name: str) -> bytes:
    # 23 bytes of open parameters (ignored by the terminal), then the 7-byte name.
    body = bytes([0x01, 0x06, 0x01, 0x01, 0x04, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x11, 0x01,
                  0x01, 0x00, 0x50, 0x05, 0x52, 0x03, 0xF0, 0x03, 0x09])
    return sf(OPEN, body + name.encode("ascii"))


def data_sf(data: bytes) -> bytes:
    return sf(DATA, bytes([0xC0, 0x80, 0x61]) + (len(data) + 5).to_bytes(2, "big") + data)


class TransferFailed(Exception):
    pass


class Exchange:
    """Sends WSF records and reads the terminal's structured-field replies
    through two callables of the connection."""

    def __init__(self, send_record: Callable[[bytes], None], read_reply: Callable[[], bytes]):
        self._send = send_record
        self._read = read_reply

    def ask(self, *fields: bytes) -> bytes:
        self._send(bytes([WSF]) + b"".join(fields))
        reply = self._read()
        if len(reply) < 4 or reply[0] != AID_SF or reply[3] != 0xD0:
            raise TransferFailed(f"no file-transfer reply: {reply[:12].hex()}")
        return reply

    def tell(self, *fields: bytes) -> None:
        self._send(bytes([WSF]) + b"".join(fields))

    def open(self, name: str) -> None:
        reply = self.ask(open_sf(name))
        if reply[4:6] != b"\x00\x09":
            raise TransferFailed(f"open refused: {reply[:12].hex()}")

    def close(self) -> None:
        self.ask(sf(CLOSE, b""))

    def message(self, text: str) -> None:
        self.open("FT:MSG ")
        self.ask(data_sf(text.encode("ascii") + b"$"))
        # Some terminals answer this last close, others do not: nothing waits for it, and
        # the demo ignores a structured-field reply that comes later.
        self.tell(sf(CLOSE, b""))

    def get_all(self, limit: int) -> Optional[bytes]:
        """PC to host: gets until end of file; None when the terminal aborts."""
        data = bytearray()
        while True:
            reply = self.ask(sf(GET, b""))
            if reply[4:6] == b"\x46\x05" and len(reply) >= 17:
                count = int.from_bytes(reply[15:17], "big") - 5
                if count < 0 or 17 + count > len(reply):
                    raise TransferFailed("a data block shorter than it says")
                data += reply[17:17 + count]
                if len(data) > limit:
                    raise TransferFailed("the file is too large for the host")
                continue
            if reply[4:6] == b"\x46\x08" and reply[8:9] == b"\x22":
                return bytes(data)
            return None

    def put_all(self, data: bytes) -> bool:
        """Host to PC: one data request a block; False when the terminal aborts."""
        for at in range(0, len(data), DATA_BLOCK):
            reply = self.ask(sf(SET_CURSOR, b"\x01\x00\x00"), sf(INSERT, b""), data_sf(data[at:at + DATA_BLOCK]))
            if reply[4:6] != b"\x47\x05":
                return False
        return True


def run_transfer(command: Command, files: HostFiles, exchange: Exchange) -> str:
    """Moves the file; the message for the menu."""
    if command.put:
        existing = files.load(command.name)
        recfm = command.options.get("RECFM") or (existing.recfm if existing else "V")
        lrecl = int(command.options.get("LRECL") or (existing.lrecl if existing else DEFAULT_LRECL[recfm]))
        exchange.open("FT:DATA")
        data = exchange.get_all(MAX_HOST_FILE)
        exchange.close()
        if data is None:
            exchange.message("TRANS99 File transfer cancelled by the terminal")
            return "File transfer cancelled."
        records = pc_to_records(data, command, recfm, lrecl)
        if "APPEND" in command.options and existing:
            records = existing.records + records
        files.store(command.name, HostFile(records, recfm, lrecl))
        exchange.message("TRANS03 File transfer complete")
        return "File transfer complete."
    host_file = files.load(command.name)
    if host_file is None:
        exchange.message(f"TRANS14 Host file {command.name} not found")
        return f"Host file {command.name} not found."
    exchange.open("FT:DATA")
    done = exchange.put_all(records_to_pc(host_file, command))
    exchange.close()
    if not done:
        exchange.message("TRANS99 File transfer cancelled by the terminal")
        return "File transfer cancelled."
    exchange.message("TRANS03 File transfer complete")
    return "File transfer complete."


# ------------------------------------------------------------ CUT exchange
#
# The host paints each frame from address 0 of a 24 x 80 screen whose one
# unprotected field starts there (its attribute sits in the last cell), then
# reads the terminal's answer from that field when an AID comes:
#   "C" seq code(2 EBCDIC) [message "$"]   start, end, host abort
#   "A" seq checksum length(2) data        host to PC; data "*z" ends the file
#   "B" seq filler kept                    PC to host; the reply is written
#                                          from address 3: kept, checksum,
#                                          length(2), data ("*z" at the end)
# Checksums and lengths are 6-bit digits; data are characters of a
# 77-character alphabet in four quadrants that selector characters switch.
# The terminal aborts with PF2 and "C" seq code(2) at addresses 1915-1918.

CUT_ALPHABET = " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%&_()<+,-./:>?"
SIX_BIT = "abcdefghijklmnopqrstuvwxyz&-.,:+ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"
CUT_SELECTORS = (0x7E, 0x5E, 0x5C, 0x7D)
CUT_QUADRANTS = (
    bytes.fromhex("204142434445464748494A4B4C4D4E4F505152535455565758595A6162636465666768696A6B6C6D6E6F"
                  "707172737475767778797A3031323334353637383925262728292A2B2C2D2E2F3A3B3F"),
    bytes.fromhex("40C1C2C3C4C5C6C7C8C9D1D2D3D4D5D6D7D8D9E2E3E4E5E6E7E8E9818283848586878889919293949596"
                  "979899A2A3A4A5A6A7A8A9F0F1F2F3F4F5F6F7F8F96C506D4D5D4C4E6B604B617A6E6F"),
    bytes([0, 0]) + bytes(range(1, 26)) + bytes(26) + bytes.fromhex("3C3D3E00FAFBFCFDFEFF7B7C7D7E7F1A1B1C1D1E1F000000"),
    bytes.fromhex("00A0A1EAEBECEDEEEFE0E1AAABACADAEAFB0B1B2B3B4B5B6B7B8B98000CACBCCCDCECFC0008A8B8C8D8E8F"
                  "9000DADBDCDDDEDFD0000021222324" "5B5C005E5F009C9D9E9FBABBBCBDBEBF9A9B00"),
)
assert all(len(values) == 77 for values in CUT_QUADRANTS)
CUT_NULL = 0xC1
CUT_MAX = 1909              # data characters of one frame
CUT_CELLS = demoapp.ROWS * demoapp.COLUMNS
CUT_ABORT_AT = 1915
CODE_START, CODE_END, CODE_CANCEL, CODE_PROTOCOL = 0x8181, 0x8189, 0x8194, 0x8198
END_OF_DATA = "*z".encode("cp037")
AID_ENTER, AID_PF2 = 0x7D, 0xF2
_ALPHABET_EBCDIC = CUT_ALPHABET.encode("cp037")
_SIX_EBCDIC = SIX_BIT.encode("cp037")


def six_digit(value: int) -> int:
    return _SIX_EBCDIC[value & 63]


def from_six(byte: int) -> int:
    at = _SIX_EBCDIC.find(bytes([byte]))
    return max(at, 0)


def cut_checksum(data: bytes) -> int:
    total = 0
    for byte in data:
        total ^= byte
    return six_digit(total)


class CutCoder:
    """Bytes to frame characters (EBCDIC) and back; the quadrant lasts from
    frame to frame, one coder a direction."""

    def __init__(self):
        self.quadrant: Optional[int] = None

    def encode(self, data: bytes, at: int, limit: int = CUT_MAX) -> Tuple[bytes, int]:
        """Characters for data[at:], at most limit (a byte may need two); the new offset."""
        out = bytearray()
        while at < len(data) and len(out) < limit - 1:
            byte = data[at]
            at += 1
            if byte == 0:
                if self.quadrant != 2:
                    self.quadrant = 2
                    out.append(CUT_SELECTORS[2])
                out.append(CUT_NULL)
                continue
            if self.quadrant is not None and byte in CUT_QUADRANTS[self.quadrant]:
                out.append(_ALPHABET_EBCDIC[CUT_QUADRANTS[self.quadrant].index(byte)])
                continue
            quadrant = next(q for q, values in enumerate(CUT_QUADRANTS) if byte in values)
            self.quadrant = quadrant
            out.append(CUT_SELECTORS[quadrant])
            out.append(_ALPHABET_EBCDIC[CUT_QUADRANTS[quadrant].index(byte)])
        return bytes(out), at

    def decode(self, chars: bytes) -> bytes:
        out = bytearray()
        for char in chars:
            if char in CUT_SELECTORS:
                self.quadrant = CUT_SELECTORS.index(char)
                continue
            index = _ALPHABET_EBCDIC.find(bytes([char]))
            if self.quadrant is None or index < 0:
                raise TransferFailed(f"character {char:02x} outside the code")
            out.append(CUT_QUADRANTS[self.quadrant][index])
        return bytes(out)


class TerminalAbort(Exception):
    def __init__(self, code: int):
        super().__init__(f"the terminal aborted with {code:04x}")
        self.code = code


def read_image(reply: bytes) -> Tuple[int, bytearray]:
    """The AID of a Read Modified reply and the screen its field data paint
    (SBA addresses honoured, everything else 0)."""
    if not reply:
        raise TransferFailed("an empty reply")
    image = bytearray(CUT_CELLS)
    at, index = 0, 3
    while index < len(reply):
        if reply[index] == 0x11 and index + 2 < len(reply):
            at = demoapp.decode_address_3270(reply[index + 1], reply[index + 2])
            index += 3
            continue
        if at < CUT_CELLS:
            image[at] = reply[index]
        at += 1
        index += 1
    return reply[0], image


class CutExchange:
    """Paints frames and reads the terminal's answers through two callables
    of the connection."""

    def __init__(self, send_record: Callable[[bytes], None], read_reply: Callable[[], bytes]):
        self._send = send_record
        self._read = read_reply
        self._sequence = 0

    def frame(self, kind: str, body: bytes) -> bytearray:
        """Paints one frame, then the terminal's answer as a screen image;
        TerminalAbort for PF2, TransferFailed for any other key."""
        self._sequence = (self._sequence + 1) % 10
        text = kind.encode("cp037") + str(self._sequence).encode("cp037") + body
        # Erase/Write, keyboard restore, the field's attribute in the last cell, the frame.
        self._send(bytes([0xF5, 0xC3, 0x11]) + _address(CUT_CELLS - 1) + bytes([0x1D, 0x40]) + text +
                   bytes([0x11]) + _address(len(text)) + bytes([0x13]))
        aid, image = read_image(self._read())
        if aid == AID_PF2:
            code = image[CUT_ABORT_AT + 2] << 8 | image[CUT_ABORT_AT + 3]
            if image[CUT_ABORT_AT] != 0xC3:
                raise TransferFailed("PF2 without an abort reply")
            raise TerminalAbort(code)
        if aid != AID_ENTER:
            raise TransferFailed(f"AID {aid:02x} in the middle of a transfer")
        return image

    def control(self, code: int, message: str = "") -> None:
        text = (message + "$").encode("cp037") if message else b""
        self.frame("C", code.to_bytes(2, "big") + text)

    def put_all(self, data: bytes) -> None:
        """Host to PC, then the end of data."""
        coder, at = CutCoder(), 0
        while at < len(data):
            chars, at = coder.encode(data, at)
            self._data(chars)
        self._data(END_OF_DATA)

    def _data(self, chars: bytes) -> None:
        self.frame("A", bytes([cut_checksum(chars), six_digit(len(chars) >> 6), six_digit(len(chars))]) + chars)

    def get_all(self, limit: int) -> bytes:
        """PC to host until the terminal's end of data."""
        coder, data = CutCoder(), bytearray()
        while True:
            kept = _SIX_EBCDIC[len(data) % 64]
            image = self.frame("B", b"\x40" + bytes([kept]))
            if image[3] != kept:
                raise TransferFailed("the reply does not repeat the request's character")
            length = from_six(image[5]) * 64 + from_six(image[6])
            if length > CUT_MAX + 1:
                raise TransferFailed(f"a reply of {length} characters")
            chars = bytes(image[7:7 + length])
            if cut_checksum(chars) != image[4]:
                raise TransferFailed("checksum error")
            if chars == END_OF_DATA:
                return bytes(data)
            data += coder.decode(chars)
            if len(data) > limit:
                raise TransferFailed("the file is too large for the host")


def _address(address: int) -> bytes:
    return demoapp.address_3270(*divmod(address, demoapp.COLUMNS))


def run_cut_transfer(command: Command, files: HostFiles, exchange: CutExchange) -> str:
    """Moves the file in CUT mode; the message for the menu."""
    try:
        if command.put:
            existing = files.load(command.name)
            recfm = command.options.get("RECFM") or (existing.recfm if existing else "V")
            lrecl = int(command.options.get("LRECL") or (existing.lrecl if existing else DEFAULT_LRECL[recfm]))
            exchange.control(CODE_START)
            try:
                data = exchange.get_all(MAX_HOST_FILE)
            except TransferFailed as failure:
                exchange.control(CODE_PROTOCOL, f"TRANS99 {failure}")
                raise
            records = pc_to_records(data, command, recfm, lrecl)
            if "APPEND" in command.options and existing:
                records = existing.records + records
            files.store(command.name, HostFile(records, recfm, lrecl))
            exchange.control(CODE_END)
            return "File transfer complete."
        host_file = files.load(command.name)
        if host_file is None:
            exchange.control(CODE_CANCEL, f"TRANS14 Host file {command.name} not found")
            return f"Host file {command.name} not found."
        exchange.control(CODE_START)
        exchange.put_all(records_to_pc(host_file, command))
        exchange.control(CODE_END)
        return "File transfer complete."
    except TerminalAbort:
        return "File transfer cancelled."
