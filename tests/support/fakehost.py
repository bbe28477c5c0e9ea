#!/usr/bin/env python3
"""Scripted fake Telnet host (TN3270E, TN5250, plain Telnet) for the tests.

Usage:
    fakehost.py [--timeout SECONDS] [--port N] [--capture FILE] [--log FILE] SCRIPT
    fakehost.py [--timeout SECONDS] [--port N] [--capture FILE] [--log FILE] --demo 3270|5250 [--files DIR] [--ft-mode dft|cut]
    fakehost.py [--timeout SECONDS] [--port N] [--capture FILE] [--log FILE] --demo 3287 [--job FILE] [--hold SECONDS]
    fakehost.py [--timeout SECONDS] [--port N] [--capture FILE] [--log FILE] --demo 3812 [--job FILE]
                [--startup CODE] [--transform]

Listens on 127.0.0.1 (port 0 picks a free port), prints "PORT <n>" as the
first and only line on stdout, plays SCRIPT ("-" reads it from stdin) against
the clients that connect, then exits. Diagnostics go to stderr.

With --demo the host serves a small multi-screen application instead (see
demoapp.py beside this file) to every client that connects, one thread per
connection, until SIGTERM or SIGINT ends it (exit code 0). The time-out then
bounds the negotiation; a terminal may sit on a screen for an hour.
  3270: offers TN3270E (DEVICE-TYPE with CONNECT, FUNCTIONS: any subset of
        BIND-IMAGE, RESPONSES and SYSREQ; a BIND-IMAGE when agreed; 3270-DATA
        asks for responses when agreed) and falls back to TN3270 (TERMINAL-TYPE
        with an optional "@" device name, EOR, BINARY) when the client refuses.
        "IND$FILE GET|PUT name options" at the menu's command line runs a DFT
        file transfer (indfile.py beside this file), or with --ft-mode cut
        one whose frames are painted on the screen; --files DIR keeps the
        host files there, else they live in memory while the host runs.
  5250: NEW-ENVIRON SEND with a random IBMRSEED (USER with IBMSUBSPW or
        PASSWORD in the reply signs on at once), TERMINAL-TYPE, EOR, BINARY.
  3287: a printer LU: TN3270E only, DEVICE-TYPE IBM-3287-1 (CONNECT with a
        name, ASSOCIATE with a display LU name, or no name: one is assigned),
        FUNCTIONS any subset of BIND-IMAGE, DATA-STREAM-CTL, RESPONSES and
        SCS-CTL-CODES; then it plays one print job and closes. With RESPONSES
        agreed every SCS-DATA record asks ALWAYS-RESPONSE, and a missing or
        wrong response fails the connection. --job FILE picks the job (default
        ../data/print/report.job beside this file): either a text file of
        typed records, one a line ("scs HEX", "3270 HEX", "eoj"; blank lines
        and "#" comments allowed), or any other file, sent as raw SCS in
        SCS-DATA records of at most 1024 bytes and a PRINT-EOJ. --hold
        SECONDS keeps the connection that long after the job before it closes,
        as a host that waits with its next job.
  3812: a TN5250 printer: NEW-ENVIRON SEND (the IS variables are checked
        and noted in the transcript), TERMINAL-TYPE IBM-3812-1, EOR, BINARY;
        then the start-up response record (code I902, or --startup CODE),
        one spooled file (first record flag 16, data records 0, last record
        8) and it closes. The data is the SCS of the job (as for 3287), or
        with --transform a text report in ATRN pieces that run across
        records. Every record's 12-byte reply is checked.
Malformed inbound records, ATTN and SYSREQ are answered with the current
screen again.

Exit codes: 0 script done, 1 mismatch (wrong bytes, or the client closed
early), 2 time-out, 3 usage or script error (nothing is listened on then).

Script language: one step per line. Blank lines and everything from a "#"
outside quotes to the line end are ignored.

    accept [N] [parallel]   Starts a section: the steps up to the next accept
                            are played for each of the next N connections
                            (default 1), one after another, or all at once
                            with "parallel". Steps before the first accept
                            form an implicit "accept 1" section.
    send BYTES              Sends the bytes to the client.
    expect PATTERN          Reads exactly as many bytes as the pattern holds.
    expect-record [PATTERN] Reads up to IAC EOR (see expect-until).
    expect-until MARKER [= PATTERN]
                            Reads up to and including MARKER. A marker that
                            starts with IAC is searched Telnet-aware: a
                            doubled IAC (FF FF) is data and never starts it.
                            The optional PATTERN is matched against the bytes
                            before the marker, in wire form (IAC still doubled).
    sleep MS                Pauses (to split what is sent into TCP segments).
    close                   Half-closes from the host side (FIN), discards what
                            the client already sent, and closes.
    wait-close              Expects the client to close within the time-out;
                            any byte received instead is a mismatch.

The end of a section closes the connection as "close" does.

BYTES is a list of tokens, separated by blanks:
    FF, ff, FFFD18          hex, two digits per byte, runs allowed
    "IBM-3278-2-E"          ASCII text (\\" and \\\\ escape); not doubled for IAC
    ebcdic "HELLO"          text in EBCDIC (code page 037)
    IAC DO TERMINAL-TYPE    mnemonics, upper case only:
        commands  IAC 255, DONT 254, DO 253, WONT 252, WILL 251, SB 250,
                  GA 249, EL 248, AYT 246, AO 245, IP 244, BRK 243, DM 242,
                  NOP 241, SE 240, EOR 239
        options   BINARY / TRANSMIT-BINARY 0, ECHO 1, SGA / SUPPRESS-GO-AHEAD 3,
                  STATUS 5, TIMING-MARK 6, SEND-LOCATION 23, TERMINAL-TYPE 24,
                  END-OF-RECORD 25, NAWS 31, NEW-ENVIRON 39, TN3270E 40,
                  TN_ORV_HOSTNAME 128
        EOR means option 25 right after DO, DONT, WILL, WONT or SB mnemonics,
        the command 239 anywhere else ("IAC DO EOR", "IAC EOR").
    Bytes are sent as written: a data byte 255 must be written FF FF.
PATTERN is BYTES plus "??" (any one byte) and, as the last token of
expect-record and expect-until patterns only, "..." (anything may follow).

A test waits for the client by a Telnet timing mark, never by sleeping:
    send IAC DO TIMING-MARK
    expect IAC ?? TIMING-MARK

Applications: each connection is driven by an Application (its play method
gets a Connection with timed reads, sends and close). ScriptApplication
replays the steps of a section; Demo3270Application and Demo5250Application
negotiate, then answer each inbound record with the next screen of the demo.
"""

import argparse
import dataclasses
import os
import re
import signal
import socket
import struct
import sys
import threading
import time
import traceback
from typing import List, Optional

import demoapp  # beside this file
import indfile  # beside this file

EXIT_OK = 0
EXIT_MISMATCH = 1
EXIT_TIMEOUT = 2
EXIT_USAGE = 3

IAC = 0xFF

COMMANDS = {
    "IAC": 255, "DONT": 254, "DO": 253, "WONT": 252, "WILL": 251, "SB": 250,
    "GA": 249, "EL": 248, "AYT": 246, "AO": 245, "IP": 244, "BRK": 243,
    "DM": 242, "NOP": 241, "SE": 240, "EOR": 239,
}
OPTIONS = {
    "BINARY": 0, "TRANSMIT-BINARY": 0, "ECHO": 1, "SGA": 3,
    "SUPPRESS-GO-AHEAD": 3, "STATUS": 5, "TIMING-MARK": 6, "SEND-LOCATION": 23,
    "TERMINAL-TYPE": 24, "END-OF-RECORD": 25, "NAWS": 31, "NEW-ENVIRON": 39,
    "TN3270E": 40, "TN_ORV_HOSTNAME": 128,
}
# After these, "EOR" names the END-OF-RECORD option rather than the command.
OPTION_CONTEXT = {"DO", "DONT", "WILL", "WONT", "SB"}

MAX_CONNECTIONS = 1000  # a typo like "accept 10000" should fail, not hang
MAX_RECORD = 1 << 20    # an end marker that never comes must not eat memory
DIFF_WINDOW = 32        # bytes shown around the first difference


class ScriptError(Exception):
    def __init__(self, line: int, message: str):
        super().__init__(f"script line {line}: {message}")


class HostFailure(Exception):
    """Ends a connection's play; code is the exit code of the host."""

    def __init__(self, code: int, message: str):
        super().__init__(message)
        self.code = code


class ClientClosed(HostFailure):
    """The client closed the connection while the host waited for it."""


def hex_bytes(data) -> str:
    return " ".join("??" if b is None else f"{b:02X}" for b in data)


# ---------------------------------------------------------------- patterns

@dataclasses.dataclass
class Pattern:
    items: List[Optional[int]]  # None matches any byte
    open_end: bool = False      # "...": more bytes may follow

    def first_difference(self, data: bytes) -> Optional[int]:
        """Offset of the first byte that does not match, None on a match."""
        for i, want in enumerate(self.items):
            if i >= len(data):
                return i
            if want is not None and data[i] != want:
                return i
        if not self.open_end and len(data) > len(self.items):
            return len(self.items)
        return None


def tokenize(text: str, line: int) -> List[str]:
    """Splits a line into bare words and quoted strings (kept with quotes)."""
    tokens, i = [], 0
    while i < len(text):
        c = text[i]
        if c.isspace():
            i += 1
        elif c == "#":
            break
        elif c == '"':
            value, i = [], i + 1
            while True:
                if i >= len(text):
                    raise ScriptError(line, "unterminated quoted text")
                if text[i] == "\\":
                    if i + 1 >= len(text) or text[i + 1] not in '"\\':
                        raise ScriptError(line, 'only \\" and \\\\ may be escaped')
                    value.append(text[i + 1])
                    i += 2
                elif text[i] == '"':
                    i += 1
                    break
                else:
                    value.append(text[i])
                    i += 1
            tokens.append('"' + "".join(value))
        else:
            start = i
            while i < len(text) and not text[i].isspace() and text[i] != '"':
                i += 1
            tokens.append(text[start:i])
    return tokens


def is_hex_run(token: str) -> bool:
    return len(token) % 2 == 0 and all(c in "0123456789abcdefABCDEF" for c in token)


def parse_pattern(tokens: List[str], line: int, wildcards: bool, open_end: bool) -> Pattern:
    items: List[Optional[int]] = []
    previous = ""
    i = 0
    while i < len(tokens):
        token = tokens[i]
        if token.startswith('"'):
            text = token[1:]
            if any(ord(c) > 127 for c in text):
                raise ScriptError(line, f"quoted text must be ASCII: {text!r}")
            items.extend(text.encode("ascii"))
        elif token == "ebcdic":
            if i + 1 >= len(tokens) or not tokens[i + 1].startswith('"'):
                raise ScriptError(line, "ebcdic needs a quoted text")
            i += 1
            try:
                items.extend(tokens[i][1:].encode("cp037"))
            except UnicodeEncodeError:
                raise ScriptError(line, f"not encodable in EBCDIC: {tokens[i][1:]!r}") from None
        elif token == "EOR" and previous in OPTION_CONTEXT:
            items.append(OPTIONS["END-OF-RECORD"])
        elif token in COMMANDS:
            items.append(COMMANDS[token])
        elif token in OPTIONS:
            items.append(OPTIONS[token])
        elif token == "??":
            if not wildcards:
                raise ScriptError(line, "?? is allowed in patterns only")
            items.append(None)
        elif token == "...":
            if not open_end or i != len(tokens) - 1:
                raise ScriptError(line, "... is allowed only at the end of a record pattern")
            return Pattern(items, True)
        elif is_hex_run(token):
            items.extend(bytes.fromhex(token))
        else:
            raise ScriptError(line, f"unknown token {token!r}")
        previous = token
        i += 1
    return Pattern(items)


def parse_bytes(tokens: List[str], line: int) -> bytes:
    return bytes(parse_pattern(tokens, line, wildcards=False, open_end=False).items)


def parse_number(tokens: List[str], line: int, what: str, low: int, high: int) -> int:
    if len(tokens) != 1 or not tokens[0].isdigit():
        raise ScriptError(line, f"{what} needs one decimal number")
    value = int(tokens[0])
    if not low <= value <= high:
        raise ScriptError(line, f"{what} must be {low} to {high}")
    return value


# ------------------------------------------------------------------- steps

@dataclasses.dataclass
class Send:
    line: int
    data: bytes

    def run(self, conn: "Connection") -> None:
        conn.send(self.data, self.line)


@dataclasses.dataclass
class Expect:
    line: int
    pattern: Pattern

    def run(self, conn: "Connection") -> None:
        got = conn.read_exact(len(self.pattern.items), self.line, "expect")
        check(self.pattern, got, conn, self.line, "expect")


@dataclasses.dataclass
class ExpectUntil:
    line: int
    marker: bytes
    pattern: Optional[Pattern]
    name: str

    def run(self, conn: "Connection") -> None:
        got = conn.read_until(self.marker, self.line, self.name)
        if self.pattern is not None:
            check(self.pattern, got, conn, self.line, self.name)


@dataclasses.dataclass
class Sleep:
    line: int
    ms: int

    def run(self, conn: "Connection") -> None:
        time.sleep(self.ms / 1000)


@dataclasses.dataclass
class Close:
    line: int

    def run(self, conn: "Connection") -> None:
        conn.close(self.line)


@dataclasses.dataclass
class WaitClose:
    line: int

    def run(self, conn: "Connection") -> None:
        conn.wait_close(self.line)


@dataclasses.dataclass
class Section:
    line: int
    count: int
    parallel: bool
    steps: list


def check(pattern: Pattern, got: bytes, conn: "Connection", line: int, what: str) -> None:
    at = pattern.first_difference(got)
    if at is None:
        return
    start = max(0, at - DIFF_WINDOW // 2) // 16 * 16
    end = start + DIFF_WINDOW
    want = hex_bytes(pattern.items[start:end])
    if pattern.open_end and end >= len(pattern.items):
        want += " ..."
    have = hex_bytes(got[start:end])
    caret = " " * (3 * (at - start)) + "^^"
    raise HostFailure(EXIT_MISMATCH, (
        f"conn {conn.ident}, line {line}: {what}: mismatch at byte {at} "
        f"(expected {len(pattern.items)}{'+' if pattern.open_end else ''} bytes, "
        f"received {len(got)})\n"
        f"  from offset {start}:\n"
        f"  expected: {want}\n"
        f"  received: {have}\n"
        f"            {caret}"))


def parse_step(keyword: str, args: List[str], line: int):
    if keyword == "send":
        data = parse_bytes(args, line)
        if not data:
            raise ScriptError(line, "send needs bytes")
        return Send(line, data)
    if keyword == "expect":
        pattern = parse_pattern(args, line, wildcards=True, open_end=False)
        if not pattern.items:
            raise ScriptError(line, "expect needs bytes")
        return Expect(line, pattern)
    if keyword == "expect-record":
        pattern = parse_pattern(args, line, wildcards=True, open_end=True) if args else None
        return ExpectUntil(line, bytes([IAC, COMMANDS["EOR"]]), pattern, keyword)
    if keyword == "expect-until":
        split = args.index("=") if "=" in args else len(args)
        marker = parse_bytes(args[:split], line)
        if not marker:
            raise ScriptError(line, "expect-until needs a marker")
        pattern = None
        if split < len(args):
            pattern = parse_pattern(args[split + 1:], line, wildcards=True, open_end=True)
        return ExpectUntil(line, marker, pattern, keyword)
    if keyword == "sleep":
        return Sleep(line, parse_number(args, line, "sleep", 0, 600000))
    if keyword in ("close", "wait-close"):
        if args:
            raise ScriptError(line, f"{keyword} takes no arguments")
        return Close(line) if keyword == "close" else WaitClose(line)
    raise ScriptError(line, f"unknown step {keyword!r}")


def parse_accept(args: List[str], line: int) -> Section:
    parallel = bool(args) and args[-1] == "parallel"
    if parallel:
        args = args[:-1]
    count = parse_number(args, line, "accept", 1, MAX_CONNECTIONS) if args else 1
    return Section(line, count, parallel, [])


def parse_script(text: str) -> List[Section]:
    sections: List[Section] = []
    for number, raw in enumerate(text.splitlines(), start=1):
        tokens = tokenize(raw, number)
        if not tokens:
            continue
        keyword, args = tokens[0], tokens[1:]
        if keyword == "accept":
            sections.append(parse_accept(args, number))
            continue
        if not sections:
            sections.append(Section(number, 1, False, []))
        steps = sections[-1].steps
        if steps and isinstance(steps[-1], (Close, WaitClose)):
            raise ScriptError(number, "the connection is closed; only accept may follow")
        steps.append(parse_step(keyword, args, number))
    if not sections:
        raise ScriptError(1, "the script has no steps")
    return sections


# ----------------------------------------------------------------- capture

class PcapWriter:
    """libpcap file of raw IPv4 packets; the caller serialises access."""

    LINKTYPE_RAW = 101
    SNAPLEN = 262144

    def __init__(self, path: str):
        self._file = open(path, "wb")
        self._file.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0,
                                     self.SNAPLEN, self.LINKTYPE_RAW))
        self._file.flush()

    def packet(self, data: bytes) -> None:
        now = time.time()
        seconds = int(now)
        self._file.write(struct.pack("<IIII", seconds, int((now - seconds) * 1e6),
                                     len(data), len(data)))
        self._file.write(data)
        self._file.flush()

    def close(self) -> None:
        self._file.close()


def checksum(data: bytes) -> int:
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack(f"!{len(data) // 2}H", data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


class TcpFlow:
    """Synthesises the TCP packets of one connection, host side on port 23,
    so that the Telnet dissectors pick the capture up by their default port."""

    HOST_PORT = 23
    ADDRESS = bytes([127, 0, 0, 1])
    MAX_PAYLOAD = 32768  # keeps every IPv4 packet below its 64 KiB limit
    FIN, SYN, PSH, ACK = 0x01, 0x02, 0x08, 0x10

    def __init__(self, writer: PcapWriter, client_port: int):
        self._writer = writer
        self._client_port = client_port
        self._seq = {True: 1000, False: 5000}  # keyed by "sent by the client"
        self._ip_id = 1

    def open(self) -> None:
        self._segment(True, self.SYN, b"", ack=0)
        self._seq[True] += 1
        self._segment(False, self.SYN | self.ACK, b"")
        self._seq[False] += 1
        self._segment(True, self.ACK, b"")

    def data(self, from_client: bool, payload: bytes) -> None:
        for start in range(0, len(payload), self.MAX_PAYLOAD):
            chunk = payload[start:start + self.MAX_PAYLOAD]
            self._segment(from_client, self.PSH | self.ACK, chunk)
            self._seq[from_client] += len(chunk)

    def close(self, client_first: bool) -> None:
        for side in (client_first, not client_first):
            self._segment(side, self.FIN | self.ACK, b"")
            self._seq[side] += 1
        self._segment(client_first, self.ACK, b"")

    def _segment(self, from_client: bool, flags: int, payload: bytes, ack=None) -> None:
        ports = (self._client_port, self.HOST_PORT) if from_client else (self.HOST_PORT, self._client_port)
        if ack is None:
            ack = self._seq[not from_client]
        header = struct.pack("!HHIIBBHHH", ports[0], ports[1], self._seq[from_client] & 0xFFFFFFFF,
                             ack & 0xFFFFFFFF, 5 << 4, flags, 65535, 0, 0)
        pseudo = self.ADDRESS + self.ADDRESS + struct.pack("!BBH", 0, 6, len(header) + len(payload))
        tcp_sum = checksum(pseudo + header + payload)
        tcp = header[:16] + struct.pack("!H", tcp_sum) + header[18:] + payload
        ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(tcp), self._ip_id, 0x4000, 64, 6, 0,
                         self.ADDRESS, self.ADDRESS)
        ip = ip[:10] + struct.pack("!H", checksum(ip)) + ip[12:]
        self._ip_id = (self._ip_id + 1) & 0xFFFF
        self._writer.packet(ip + tcp)


class Recorder:
    """The capture and the transcript of all connections; thread-safe."""

    def __init__(self, capture_path: Optional[str], log_path: Optional[str]):
        self._lock = threading.Lock()
        self._pcap = PcapWriter(capture_path) if capture_path else None
        self._log = open(log_path, "w", encoding="ascii", errors="replace") if log_path else None
        self._flows = {}

    def opened(self, ident: int, peer_port: int) -> None:
        with self._lock:
            if self._pcap:
                self._flows[ident] = TcpFlow(self._pcap, peer_port)
                self._flows[ident].open()
            self._write(f"conn {ident}: accepted from 127.0.0.1:{peer_port}")

    def data(self, ident: int, from_client: bool, data: bytes, line: int) -> None:
        if not data:
            return
        with self._lock:
            if self._pcap:
                self._flows[ident].data(from_client, data)
            direction = "client -> host" if from_client else "host -> client"
            self._write(f"conn {ident}: line {line}: {direction}, {len(data)} bytes")
            for start in range(0, len(data), 16):
                row = data[start:start + 16]
                text = "".join(chr(b) if 32 <= b < 127 else "." for b in row)
                self._write(f"  {start:04X}  {hex_bytes(row):<47}  {text}")

    def closed(self, ident: int, by_client: bool, line: int) -> None:
        with self._lock:
            if self._pcap:
                self._flows.pop(ident).close(by_client)
            self._write(f"conn {ident}: line {line}: closed by {'client' if by_client else 'host'}")

    def note(self, text: str) -> None:
        with self._lock:
            self._write(text)

    def close(self) -> None:
        """Ends both files; later writes are dropped."""
        with self._lock:
            if self._pcap:
                self._pcap.close()
            if self._log:
                self._log.close()
            self._pcap = self._log = None

    def _write(self, text: str) -> None:
        if self._log:
            self._log.write(text + "\n")
            self._log.flush()


# -------------------------------------------------------------- connection

class Connection:
    """One accepted client; every read is bounded by the time-out."""

    def __init__(self, sock: socket.socket, ident: int, timeout: float, recorder: Recorder):
        self.ident = ident
        self._sock = sock
        self._timeout = timeout
        self._recorder = recorder
        self._buffer = bytearray()
        self._open = True
        try:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            peer_port = sock.getpeername()[1]
        except OSError:
            peer_port = 0  # already reset by the client; the first read will say so
        recorder.opened(ident, peer_port)

    def send(self, data: bytes, line: int) -> None:
        self._recorder.data(self.ident, False, data, line)
        self._sock.settimeout(self._timeout)
        try:
            self._sock.sendall(data)
        except socket.timeout:
            raise HostFailure(EXIT_TIMEOUT, f"conn {self.ident}, line {line}: send: the client "
                              f"did not read within {self._timeout:g} s") from None
        except OSError as error:
            raise HostFailure(EXIT_MISMATCH, f"conn {self.ident}, line {line}: send: the client "
                              f"has gone ({error.strerror})") from None

    def read_exact(self, count: int, line: int, what: str) -> bytes:
        deadline = time.monotonic() + self._timeout
        while len(self._buffer) < count:
            self._fill(deadline, line, f"{what}: waiting for {count} bytes")
        return self._take(count, 0, line)

    def read_until(self, marker: bytes, line: int, what: str) -> bytes:
        """The bytes before marker; the marker itself is consumed too."""
        deadline = time.monotonic() + self._timeout
        while True:
            at = self._find(marker)
            if at is not None:
                return self._take(at, len(marker), line)
            if len(self._buffer) > MAX_RECORD:
                raise HostFailure(EXIT_MISMATCH, f"conn {self.ident}, line {line}: {what}: no "
                                  f"{hex_bytes(marker)} within {MAX_RECORD} bytes")
            self._fill(deadline, line, f"{what}: waiting for {hex_bytes(marker)}")

    def wait_close(self, line: int) -> None:
        deadline = time.monotonic() + self._timeout
        while not self._buffer:
            chunk = self._recv(deadline)
            if chunk is None:
                raise HostFailure(EXIT_TIMEOUT, f"conn {self.ident}, line {line}: wait-close: "
                                  f"the client did not close within {self._timeout:g} s")
            if not chunk:
                self._recorder.closed(self.ident, True, line)
                self._shut()
                return
            self._buffer += chunk
        got = self._take(len(self._buffer), 0, line)
        raise HostFailure(EXIT_MISMATCH, f"conn {self.ident}, line {line}: wait-close: expected "
                          f"the client to close, received {hex_bytes(got[:DIFF_WINDOW])}"
                          f"{' ...' if len(got) > DIFF_WINDOW else ''}")

    def close(self, line: int) -> None:
        if not self._open:
            return
        try:
            # FIN first so that everything sent reaches the client; closing with
            # unread input would reset the connection and could lose it.
            self._sock.shutdown(socket.SHUT_WR)
            self._sock.setblocking(False)
            while chunk := self._sock.recv(65536):
                self._buffer += chunk
        except OSError:
            pass
        if self._buffer:
            self._recorder.note(f"conn {self.ident}: line {line}: {len(self._buffer)} bytes "
                                f"not read by the script")
            self._take(len(self._buffer), 0, line)
        self._recorder.closed(self.ident, False, line)
        self._shut()

    def _shut(self) -> None:
        self._open = False
        self._sock.close()

    def _recv(self, deadline: float) -> Optional[bytes]:
        """A chunk, b"" when the client closed, None at the deadline."""
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            return None
        self._sock.settimeout(remaining)
        try:
            chunk = self._sock.recv(65536)
            # A client that writes a response and then its input in two sends waits for our
            # acknowledgement of the first: acknowledge at once rather than after the delay.
            if hasattr(socket, "TCP_QUICKACK"):
                self._sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
            return chunk
        except socket.timeout:
            return None
        except OSError:
            return b""  # a reset is a close as far as the script is concerned

    def _fill(self, deadline: float, line: int, waiting: str, limit: Optional[float] = None) -> None:
        chunk = self._recv(deadline)
        if chunk:
            self._buffer += chunk
            return
        so_far = f"; received so far: {hex_bytes(self._buffer[:DIFF_WINDOW])}" if self._buffer else ""
        if chunk is None:
            raise HostFailure(EXIT_TIMEOUT, f"conn {self.ident}, line {line}: {waiting}: "
                              f"timed out after {limit or self._timeout:g} s{so_far}")
        raise ClientClosed(EXIT_MISMATCH, f"conn {self.ident}, line {line}: {waiting}: "
                           f"the client closed the connection{so_far}")

    # For applications that parse the input themselves (the demo host).

    def buffered(self) -> bytes:
        """What was received and not yet taken."""
        return bytes(self._buffer)

    def take(self, count: int, line: int) -> bytes:
        return self._take(count, 0, line)

    def fill(self, deadline: float, line: int, waiting: str, limit: float) -> None:
        """Waits for more input until deadline (limit seconds from the start
        of the wait, for the message)."""
        self._fill(deadline, line, waiting, limit)

    def closed_by_client(self, line: int) -> None:
        self._recorder.closed(self.ident, True, line)
        self._shut()

    def _find(self, marker: bytes) -> Optional[int]:
        if marker[0] != IAC:
            at = self._buffer.find(marker)
            return None if at < 0 else at
        i = 0
        while i < len(self._buffer):
            if self._buffer[i] != IAC:
                i += 1
            elif self._buffer[i:i + len(marker)] == marker:
                return i
            elif i + 1 < len(self._buffer) and self._buffer[i + 1] == IAC:
                i += 2  # doubled IAC: a data byte 255
            else:
                i += 1
        return None

    def _take(self, count: int, skip: int, line: int) -> bytes:
        """Consumes count bytes (returned) and skip more; the capture gets
        both as one segment so that it follows the script's own framing."""
        data = bytes(self._buffer[:count])
        self._recorder.data(self.ident, True, bytes(self._buffer[:count + skip]), line)
        del self._buffer[:count + skip]
        return data


# ------------------------------------------------------------ applications

class Application:
    """What a host does with one connection; raises HostFailure on failure."""

    def play(self, conn: Connection) -> None:
        raise NotImplementedError


class ScriptApplication(Application):
    def __init__(self, section: Section):
        self._section = section

    def play(self, conn: Connection) -> None:
        for step in self._section.steps:
            step.run(conn)
        last = self._section.steps[-1].line if self._section.steps else self._section.line
        conn.close(last)


# --------------------------------------------------------------- demo host

DEMO_IDLE_LIMIT = 3600.0     # seconds a demo terminal may sit on one screen before it is dropped
DEMO_MAX_CONNECTIONS = 32    # more at once are refused, so a looping client cannot exhaust threads
MAX_SUBNEGOTIATION = 4096    # longer subnegotiations end the connection
MAX_DEMO_RECORD = 32768      # inbound 3270 and 5250 records are far smaller; longer ends the connection
MAX_NEGOTIATION_UNITS = 200  # a client that keeps talking without answering is dropped
MAX_TN3270E_ROUNDS = 4       # device-type and functions requests before the host gives up
MAX_ENVIRON_VARIABLES = 32   # NEW-ENVIRON variables read from one IS

DO, DONT, WILL, WONT = COMMANDS["DO"], COMMANDS["DONT"], COMMANDS["WILL"], COMMANDS["WONT"]
SB, SE, EOR = COMMANDS["SB"], COMMANDS["SE"], COMMANDS["EOR"]
ATTENTION_COMMANDS = {COMMANDS["AO"], COMMANDS["IP"], COMMANDS["BRK"]}  # SYSREQ, ATTN
BINARY, EOR_OPTION = OPTIONS["BINARY"], OPTIONS["END-OF-RECORD"]
TERMINAL_TYPE, NEW_ENVIRON, TN3270E = OPTIONS["TERMINAL-TYPE"], OPTIONS["NEW-ENVIRON"], OPTIONS["TN3270E"]
TT_IS, TT_SEND = 0, 1

# TN3270E subnegotiation codes, functions, data types and reject reasons
E_ASSOCIATE, E_CONNECT, E_DEVICE_TYPE, E_FUNCTIONS, E_IS, E_REASON, E_REJECT, E_REQUEST, E_SEND = range(9)
DEMO_FUNCTIONS = (0, 2, 4)   # BIND-IMAGE, RESPONSES, SYSREQ
FUNCTION_BIND_IMAGE, FUNCTION_RESPONSES = 0, 2
DATA_3270, DATA_RESPONSE, DATA_BIND_IMAGE, DATA_SSCP_LU = 0, 2, 3, 7
RESPONSE_ALWAYS = 2
REJECT_INV_ASSOCIATE, REJECT_INV_NAME, REJECT_INV_DEVICE_TYPE, REJECT_TYPE_NAME_ERROR = 2, 3, 4, 5
DEVICE_TYPES_3270 = re.compile(r"IBM-327[89]-([2-5])(-E)?|IBM-DYNAMIC")
MODEL_SIZES = {"2": (24, 80), "3": (32, 80), "4": (43, 80), "5": (27, 132)}
DEVICE_NAME = re.compile(r"[A-Z0-9@#$]{1,8}")

# NEW-ENVIRON codes (RFC 1572) and the 5250 display types a client may name
ENV_IS, ENV_SEND = 0, 1
ENV_VAR, ENV_VALUE, ENV_ESC, ENV_USERVAR = 0, 1, 2, 3
TERMINALS_5250 = {"IBM-5555-C01", "IBM-5555-B01", "IBM-3477-FC", "IBM-3477-FG", "IBM-3180-2",
                  "IBM-3179-2", "IBM-3196-A1", "IBM-5292-2", "IBM-5291-1", "IBM-5251-11"}
WORKSTATION_NAME = re.compile(r"[A-Z0-9@#$_]{1,10}")

HOST_FILES = indfile.HostFiles(None)  # what IND$FILE moves; --files keeps them in a folder
FT_MODE = "dft"  # how IND$FILE moves it: structured fields, or frames painted on the screen (--ft-mode)
PRINT_HOLD = 0.0  # seconds the printer demo keeps the connection after its job (--hold)
REPAINT = "repaint"  # the record was malformed or an attention: show the screen again
IGNORE = "ignore"    # the record needs no answer (a response, an acknowledgement)


def unescape_iac(data: bytes) -> bytes:
    return data.replace(b"\xff\xff", b"\xff")


def command_offset(data: bytes) -> Optional[int]:
    """Offset of the first IAC that starts a command (not a doubled data
    byte); None when there is none with its second byte received."""
    at = data.find(b"\xff")
    while 0 <= at < len(data) - 1:
        if data[at + 1] != IAC:
            return at
        at = data.find(b"\xff", at + 2)
    return None


@dataclasses.dataclass
class TelnetUnit:
    kind: str          # "command", "sb" or "record"
    verb: int = 0      # command byte
    option: int = -1   # option of DO/DONT/WILL/WONT and SB; -1 for none
    data: bytes = b""  # subnegotiation payload after the option, or the record


class TelnetChannel:
    """The Telnet units of one demo connection: commands, subnegotiations and
    records (data up to IAC EOR), IAC doubling undone. Each unit is taken
    from the connection whole, so the capture shows it as one segment."""

    def __init__(self, conn: Connection):
        self.conn = conn
        self._record = bytearray()  # record data seen before a command inside the record
        self._refused = set()       # requests already refused, so a looping client gets one answer

    def send(self, data: bytes) -> None:
        self.conn.send(data, 0)

    def send_record(self, data: bytes) -> None:
        self.send(data.replace(b"\xff", b"\xff\xff") + bytes([IAC, EOR]))

    def send_sb(self, option: int, payload: bytes) -> None:
        self.send(bytes([IAC, SB, option]) + payload.replace(b"\xff", b"\xff\xff") + bytes([IAC, SE]))

    def next_unit(self, deadline: float, limit: float) -> TelnetUnit:
        while True:
            unit = self._parse()
            if unit is not None:
                return unit
            self.conn.fill(deadline, 0, "waiting for the client", limit)

    def refuse(self, unit: TelnetUnit) -> None:
        """Answers a request the demo does not negotiate at this point."""
        if unit.kind != "command" or unit.verb not in (DO, WILL) or (unit.verb, unit.option) in self._refused:
            return
        self._refused.add((unit.verb, unit.option))
        self.send(bytes([IAC, WONT if unit.verb == DO else DONT, unit.option]))

    def await_answers(self, deadline: float, asked: List[tuple]) -> dict:
        """Waits for the answers to our requests, given as (DO or WILL, option)
        pairs, in any order; maps each pair to True (agreed) or False."""
        answers = {}
        expected = {}
        for verb, option in asked:
            yes, no = (WILL, WONT) if verb == DO else (DO, DONT)
            expected[(yes, option)] = ((verb, option), True)
            expected[(no, option)] = ((verb, option), False)
        units = self._negotiation_units(deadline)
        while len(answers) < len(asked):
            unit = next(units)
            match = expected.get((unit.verb, unit.option)) if unit.kind == "command" else None
            if match is None or match[0] in answers:
                self.refuse(unit)
                continue
            answers[match[0]] = match[1]
        return answers

    def await_sb(self, deadline: float, option: int) -> Optional[bytes]:
        """The next subnegotiation of option; None when the client turns the
        option off instead (WONT or DONT)."""
        for unit in self._negotiation_units(deadline):
            if unit.kind == "sb" and unit.option == option:
                return unit.data
            if unit.kind == "command" and unit.option == option and unit.verb in (WONT, DONT):
                return None
            self.refuse(unit)
        raise AssertionError("unreachable")

    def _negotiation_units(self, deadline: float):
        for _ in range(MAX_NEGOTIATION_UNITS):
            left = deadline - time.monotonic()
            if left <= 0:
                raise HostFailure(EXIT_TIMEOUT, f"conn {self.conn.ident}: the negotiation did not finish in time")
            yield self.next_unit(deadline, left)
        raise HostFailure(EXIT_MISMATCH, f"conn {self.conn.ident}: {MAX_NEGOTIATION_UNITS} Telnet units "
                          f"without finishing the negotiation")

    def _parse(self) -> Optional[TelnetUnit]:
        while True:
            buffered = self.conn.buffered()
            at = command_offset(buffered)
            if at is None:
                self._check_record_size(len(buffered))
                return None
            if buffered[at + 1] == EOR:
                data = bytes(self._record) + unescape_iac(buffered[:at])
                self._record.clear()
                self.conn.take(at + 2, 0)
                return TelnetUnit("record", EOR, data=data)
            if at == 0:
                return self._command(buffered)
            self._record += unescape_iac(self.conn.take(at, 0))  # a command inside a record
            self._check_record_size(0)

    def _check_record_size(self, more: int) -> None:
        if len(self._record) + more > MAX_DEMO_RECORD:
            raise HostFailure(EXIT_MISMATCH, f"conn {self.conn.ident}: a record longer than "
                              f"{MAX_DEMO_RECORD} bytes")

    def _command(self, buffered: bytes) -> Optional[TelnetUnit]:
        verb = buffered[1]
        if verb in (DO, DONT, WILL, WONT):
            if len(buffered) < 3:
                return None
            self.conn.take(3, 0)
            return TelnetUnit("command", verb, buffered[2])
        if verb != SB:
            self.conn.take(2, 0)
            return TelnetUnit("command", verb)
        end = command_offset(buffered[2:])
        if (end if end is not None else len(buffered) - 4) > MAX_SUBNEGOTIATION:
            raise HostFailure(EXIT_MISMATCH, f"conn {self.conn.ident}: a subnegotiation longer "
                              f"than {MAX_SUBNEGOTIATION} bytes")
        if end is None:
            return None
        if buffered[2 + end + 1] != SE:
            raise HostFailure(EXIT_MISMATCH, f"conn {self.conn.ident}: a subnegotiation not ended by IAC SE")
        self.conn.take(2 + end + 2, 0)
        payload = unescape_iac(buffered[2:2 + end])
        return TelnetUnit("sb", SB, payload[0] if payload else -1, payload[1:])


class DemoApplication(Application):
    """Negotiates, then answers each inbound record with the next screen of
    a DemoSession. Subclasses speak 3270 or 5250."""

    def __init__(self, timeout: float, recorder: Recorder):
        self._timeout = timeout
        self._recorder = recorder

    def play(self, conn: Connection) -> None:
        channel = TelnetChannel(conn)
        session, screen = self.negotiate(channel, time.monotonic() + self._timeout)
        self.send_screen(channel, screen)
        while True:
            unit = channel.next_unit(time.monotonic() + DEMO_IDLE_LIMIT, DEMO_IDLE_LIMIT)
            if unit.kind == "record":
                entered = self.decode(unit.data, session, conn)
                if entered is IGNORE:
                    continue
                screen = None if entered is REPAINT else self.special(channel, session, entered)
                if screen is None:
                    screen = session.repaint() if entered is REPAINT else session.handle(entered)
            elif unit.kind == "command" and unit.verb in ATTENTION_COMMANDS:
                screen = session.repaint()
            else:
                channel.refuse(unit)
                continue
            if screen is None:
                conn.close(0)
                return
            self.send_screen(channel, screen)

    def note(self, conn: Connection, text: str) -> None:
        """A client complaint worth seeing: likely a fault in our encoder."""
        message = f"conn {conn.ident}: {text}"
        self._recorder.note(message)
        print(f"fakehost: {message}", file=sys.stderr, flush=True)

    def negotiate(self, channel: TelnetChannel, deadline: float):
        """Returns the DemoSession and its first screen."""
        raise NotImplementedError

    def special(self, channel: TelnetChannel, session: demoapp.DemoSession, entered) -> Optional[demoapp.Screen]:
        """The screen after input the session kind handles itself; None leaves it to the session."""
        return None

    def send_screen(self, channel: TelnetChannel, screen: demoapp.Screen) -> None:
        raise NotImplementedError

    def decode(self, record: bytes, session: demoapp.DemoSession, conn: Connection):
        """A UserInput, REPAINT or IGNORE."""
        raise NotImplementedError


def agree_binary_and_eor(channel: TelnetChannel, deadline: float) -> None:
    asked = [(DO, EOR_OPTION), (WILL, EOR_OPTION), (DO, BINARY), (WILL, BINARY)]
    channel.send(b"".join(bytes([IAC, verb, option]) for verb, option in asked))
    refused = [pair for pair, agreed in channel.await_answers(deadline, asked).items() if not agreed]
    if refused:
        raise HostFailure(EXIT_MISMATCH, f"conn {channel.conn.ident}: the client refuses "
                          f"binary mode or end of record")


def split_device_request(request: bytes) -> tuple:
    """The type bytes, the link (CONNECT, ASSOCIATE or none), and the device
    type and name in upper case, of a DEVICE-TYPE REQUEST."""
    cut = next((i for i, byte in enumerate(request) if byte in (E_CONNECT, E_ASSOCIATE)), len(request))
    type_bytes, link, name_bytes = request[:cut], request[cut:cut + 1], request[cut + 1:]
    return (type_bytes, link, type_bytes.decode("ascii", "replace").upper(),
            name_bytes.decode("ascii", "replace").upper())


def answer_functions_request(channel: TelnetChannel, requested: bytes, supported: tuple) -> Optional[set]:
    """The agreed functions when the request is agreed as it stands; otherwise
    proposes the supported subset, and the client's next word decides (None)."""
    wanted = bytes(code for code in dict.fromkeys(requested) if code in supported)
    if len(wanted) == len(requested):
        channel.send_sb(TN3270E, bytes([E_FUNCTIONS, E_IS]) + wanted)
        return set(wanted)
    channel.send_sb(TN3270E, bytes([E_FUNCTIONS, E_REQUEST]) + wanted)
    return None


def negotiate_tn3270e(channel: TelnetChannel, deadline: float, answer_device, supported: tuple) -> Optional[tuple]:
    """(device, agreed functions) once agreed; None when the client turns
    TN3270E off. answer_device answers a DEVICE-TYPE REQUEST and returns the
    device, or None when it rejected the request."""
    channel.send_sb(TN3270E, bytes([E_SEND, E_DEVICE_TYPE]))
    device = None
    for _ in range(MAX_TN3270E_ROUNDS):
        payload = channel.await_sb(deadline, TN3270E)
        if payload is None:
            return None
        if payload[:2] == bytes([E_DEVICE_TYPE, E_REQUEST]):
            device = answer_device(channel, payload[2:])
        elif payload[:2] == bytes([E_FUNCTIONS, E_REQUEST]) and device is not None:
            agreed = answer_functions_request(channel, payload[2:], supported)
            if agreed is not None:
                return device, agreed
        elif payload[:2] == bytes([E_FUNCTIONS, E_IS]) and device is not None:
            return device, set(payload[2:]) & set(supported)
    raise HostFailure(EXIT_MISMATCH, f"conn {channel.conn.ident}: no TN3270E agreement after "
                      f"{MAX_TN3270E_ROUNDS} requests")


def bind_image(rows: int, columns: int) -> bytes:
    """An LU type 2 BIND: default size 24 x 80, alternate the model's size,
    primary LU name DEMOAPPL."""
    return bytes([0x31, 0x01, 0x03, 0x03, 0xB1, 0x90, 0x30, 0x80, 0x00, 0x00, 0x85, 0x85, 0x00, 0x00,
                  0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 24, 80, rows, columns, 0x7F, 0x00,
                  0x00, 8]) + demoapp.ebcdic("DEMOAPPL")


class Demo3270Application(DemoApplication):
    """TN3270E (device type, functions, BIND-IMAGE, responses) with a
    fall-back to plain TN3270 (TERMINAL-TYPE, EOR, BINARY)."""

    def __init__(self, timeout: float, recorder: Recorder):
        super().__init__(timeout, recorder)
        self._extended = False
        self._functions = set()
        self._sequence = 0

    def negotiate(self, channel: TelnetChannel, deadline: float):
        channel.send(bytes([IAC, DO, TN3270E]))
        device = None
        if channel.await_answers(deadline, [(DO, TN3270E)])[(DO, TN3270E)]:
            device = self._negotiate_tn3270e(channel, deadline)
        if device is None:
            device = self._negotiate_tn3270(channel, deadline)
        device_type, name = device
        session = demoapp.DemoSession(name or f"DEMO{channel.conn.ident % 10000:04d}")
        if FUNCTION_BIND_IMAGE in self._functions:
            match = DEVICE_TYPES_3270.fullmatch(device_type)
            rows, columns = MODEL_SIZES.get(match.group(1) if match and match.group(1) else "2")
            self._send(channel, DATA_BIND_IMAGE, bind_image(rows, columns))
        return session, session.screen

    def send_screen(self, channel: TelnetChannel, screen: demoapp.Screen) -> None:
        self._send(channel, DATA_3270, demoapp.encode_3270(screen))

    def decode(self, record: bytes, session: demoapp.DemoSession, conn: Connection):
        data = record
        if self._extended:
            if len(record) < 5:
                return REPAINT
            if record[0] == DATA_RESPONSE and record[5:6] not in (b"", b"\x00"):
                self.note(conn, f"negative response {hex_bytes(record[5:DIFF_WINDOW])}")
            if record[0] not in (DATA_3270, DATA_SSCP_LU):
                return IGNORE
            data = record[5:]
        if data[:1] == bytes([indfile.AID_SF]):
            return IGNORE  # a late file-transfer reply
        entered = demoapp.decode_3270(data, session.screen)
        return REPAINT if entered is None else entered

    def special(self, channel: TelnetChannel, session: demoapp.DemoSession, entered) -> Optional[demoapp.Screen]:
        """IND$FILE typed at the menu's command line runs a DFT transfer."""
        if session.screen.name != "menu" or entered.aid != "ENTER":
            return None
        try:
            command = indfile.parse_command(demoapp.printable(entered.fields.get("command", "")))
        except indfile.CommandError as error:
            return session.show("menu", str(error))
        if command is None:
            return None
        send = lambda data: self._send(channel, DATA_3270, data)  # noqa: E731
        try:
            if FT_MODE == "cut":
                message = indfile.run_cut_transfer(command, HOST_FILES, indfile.CutExchange(
                    send, lambda: self._read_reply(channel)))
            else:
                message = indfile.run_transfer(command, HOST_FILES, indfile.Exchange(
                    send, lambda: self._read_reply(channel)))
        except indfile.TransferFailed as failure:
            self.note(channel.conn, f"file transfer: {failure}")
            message = "File transfer failed."
        return session.show("menu", message)

    def _read_reply(self, channel: TelnetChannel) -> bytes:
        """The next inbound 3270 data, responses skipped."""
        while True:
            unit = channel.next_unit(time.monotonic() + self._timeout, self._timeout)
            if unit.kind != "record":
                channel.refuse(unit)
                continue
            if not self._extended:
                return unit.data
            if len(unit.data) >= 5 and unit.data[0] == DATA_3270:
                return unit.data[5:]

    def _send(self, channel: TelnetChannel, data_type: int, data: bytes) -> None:
        if self._extended:
            flag = RESPONSE_ALWAYS if data_type == DATA_3270 and FUNCTION_RESPONSES in self._functions else 0
            data = bytes([data_type, 0, flag]) + self._sequence.to_bytes(2, "big") + data
            self._sequence = (self._sequence + 1) & 0xFFFF
        channel.send_record(data)

    def _negotiate_tn3270e(self, channel: TelnetChannel, deadline: float) -> Optional[tuple]:
        """(device type, device name) once agreed; None when the client turns
        TN3270E off (then plain TN3270 follows)."""
        agreed = negotiate_tn3270e(channel, deadline, self._answer_device_request, DEMO_FUNCTIONS)
        if agreed is None:
            channel.send(bytes([IAC, DONT, TN3270E]))
            return None
        device, self._functions = agreed
        self._extended = True
        return device

    def _answer_device_request(self, channel: TelnetChannel, request: bytes) -> Optional[tuple]:
        type_bytes, link, device_type, name = split_device_request(request)
        reason = None
        if not type_bytes or any(not 0x20 < byte < 0x7F for byte in type_bytes):
            reason = REJECT_TYPE_NAME_ERROR
        elif not DEVICE_TYPES_3270.fullmatch(device_type):
            reason = REJECT_INV_DEVICE_TYPE  # printers and other devices are not served
        elif link == bytes([E_ASSOCIATE]):
            reason = REJECT_INV_ASSOCIATE
        elif link and not DEVICE_NAME.fullmatch(name):
            reason = REJECT_INV_NAME
        if reason is not None:
            channel.send_sb(TN3270E, bytes([E_DEVICE_TYPE, E_REJECT, E_REASON, reason]))
            return None
        name = name or f"DEMO{channel.conn.ident % 10000:04d}"
        channel.send_sb(TN3270E, bytes([E_DEVICE_TYPE, E_IS]) + device_type.encode("ascii")
                        + bytes([E_CONNECT]) + name.encode("ascii"))
        return device_type, name

    def _negotiate_tn3270(self, channel: TelnetChannel, deadline: float) -> tuple:
        self._extended = False
        self._functions = set()
        channel.send(bytes([IAC, DO, TERMINAL_TYPE]))
        if not channel.await_answers(deadline, [(DO, TERMINAL_TYPE)])[(DO, TERMINAL_TYPE)]:
            raise HostFailure(EXIT_MISMATCH, f"conn {channel.conn.ident}: the client refuses TERMINAL-TYPE")
        channel.send_sb(TERMINAL_TYPE, bytes([TT_SEND]))
        payload = channel.await_sb(deadline, TERMINAL_TYPE)
        if not payload or payload[0] != TT_IS:
            raise HostFailure(EXIT_MISMATCH, f"conn {channel.conn.ident}: no terminal type")
        # A device name may follow the type after "@" (RFC 1646).
        device_type, _, name = payload[1:].decode("ascii", "replace").upper().partition("@")
        if not DEVICE_TYPES_3270.fullmatch(device_type):
            raise HostFailure(EXIT_MISMATCH, f"conn {channel.conn.ident}: terminal type "
                              f"{device_type[:40]!r} is not a 3270 display")
        agree_binary_and_eor(channel, deadline)
        return device_type, name if DEVICE_NAME.fullmatch(name) else None


def parse_environ(data: bytes) -> dict:
    """The variables of a NEW-ENVIRON IS (the bytes after IS): upper-cased
    name -> value bytes, b"" for a variable sent without a value."""
    entries = []  # [name, value or None while the name is read]
    i = 0
    while i < len(data) and len(entries) <= MAX_ENVIRON_VARIABLES:
        byte = data[i]
        i += 1
        if byte in (ENV_VAR, ENV_USERVAR):
            entries.append([bytearray(), None])
            continue
        if not entries:
            continue
        entry = entries[-1]
        if byte == ENV_VALUE:
            if entry[1] is None:
                entry[1] = bytearray()
            continue  # a second, unescaped VALUE is malformed: dropped
        if byte == ENV_ESC and i < len(data):
            byte = data[i]
            i += 1
        (entry[0] if entry[1] is None else entry[1]).append(byte)
    return {bytes(name).decode("ascii", "replace").upper(): bytes(value or b"")
            for name, value in entries[:MAX_ENVIRON_VARIABLES]}


class Demo5250Application(DemoApplication):
    """TN5250: NEW-ENVIRON with a random IBMRSEED (RFC 4777), TERMINAL-TYPE,
    EOR and BINARY, then 5250 records."""

    def negotiate(self, channel: TelnetChannel, deadline: float):
        variables = {}
        channel.send(bytes([IAC, DO, NEW_ENVIRON]))
        if channel.await_answers(deadline, [(DO, NEW_ENVIRON)])[(DO, NEW_ENVIRON)]:
            seed = bytes(byte % 0xFB + 4 for byte in os.urandom(8))  # never IAC nor a NEW-ENVIRON code
            channel.send_sb(NEW_ENVIRON, bytes([ENV_SEND, ENV_USERVAR]) + b"IBMRSEED" + seed
                            + bytes([ENV_VAR, ENV_USERVAR]))
            payload = channel.await_sb(deadline, NEW_ENVIRON)
            if payload and payload[0] == ENV_IS:
                variables = parse_environ(payload[1:])
        channel.send(bytes([IAC, DO, TERMINAL_TYPE]))
        if not channel.await_answers(deadline, [(DO, TERMINAL_TYPE)])[(DO, TERMINAL_TYPE)]:
            raise HostFailure(EXIT_MISMATCH, f"conn {channel.conn.ident}: the client refuses TERMINAL-TYPE")
        channel.send_sb(TERMINAL_TYPE, bytes([TT_SEND]))
        payload = channel.await_sb(deadline, TERMINAL_TYPE)
        terminal = payload[1:].decode("ascii", "replace").upper() if payload and payload[0] == TT_IS else ""
        if terminal not in TERMINALS_5250:
            raise HostFailure(EXIT_MISMATCH, f"conn {channel.conn.ident}: terminal type "
                              f"{terminal[:40]!r} is not a 5250 display")
        agree_binary_and_eor(channel, deadline)
        return self._start(channel, variables)

    def _start(self, channel: TelnetChannel, variables: dict):
        """The session and its first screen: the menu when the client signed
        on through NEW-ENVIRON, else the sign-on screen."""
        name = variables.get("DEVNAME", b"").decode("ascii", "replace").upper()
        if not WORKSTATION_NAME.fullmatch(name):
            name = f"DEMO{channel.conn.ident % 10000:04d}"
        session = demoapp.DemoSession(name)
        user = variables.get("USER", b"").decode("ascii", "replace")
        if "IBMSUBSPW" in variables:
            # A password substitute made with the client's seed is not checked:
            # the demo knows no key. Without a client seed it is plain text.
            password = demoapp.PASSWORD if variables.get("IBMRSEED") else variables["IBMSUBSPW"]
        else:
            password = variables.get("PASSWORD")
        if user.strip() and password is not None:
            text = password if isinstance(password, str) else password.decode("ascii", "replace")
            return session, session.sign_on(user, text)
        return session, session.screen

    def send_screen(self, channel: TelnetChannel, screen: demoapp.Screen) -> None:
        channel.send_record(demoapp.encode_5250(screen))

    def decode(self, record: bytes, session: demoapp.DemoSession, conn: Connection):
        header = demoapp.split_record_5250(record)
        if header is None:
            return REPAINT
        if header.flags & demoapp.FLAG_ERR:
            self.note(conn, f"negative response {hex_bytes(header.data[:DIFF_WINDOW])}")
            return IGNORE
        if header.flags & (demoapp.FLAG_ATN | demoapp.FLAG_SRQ):
            return REPAINT
        if header.opcode != demoapp.OPCODE_PUT_GET:
            return IGNORE
        entered = demoapp.decode_5250(header.data, session.screen)
        return REPAINT if entered is None else entered


# ------------------------------------------------------------- printer LU

PRINTER_TYPE = "IBM-3287-1"
PRINTER_FUNCTIONS = (0, 1, 2, 3)  # BIND-IMAGE, DATA-STREAM-CTL, RESPONSES, SCS-CTL-CODES
FUNCTION_DATA_STREAM_CTL, FUNCTION_SCS_CTL_CODES = 1, 3
DATA_SCS, DATA_PRINT_EOJ = 1, 8
RESPONSE_POSITIVE, DEVICE_END = 0, 0x00
MAX_SCS_RECORD = 1024          # raw jobs go out in SCS-DATA records of at most this many bytes
MAX_JOB = 16 << 20             # a job file is read whole; a larger one is a mistake
JOB_KEYWORDS = {"scs", "3270", "eoj"}
DEFAULT_JOB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "print", "report.job")


def lu1_bind_image() -> bytes:
    """An LU type 1 BIND (SCS printer): primary LU name DEMOAPPL."""
    return bytes([0x31, 0x01, 0x03, 0x03, 0xA1, 0xA0, 0x30, 0x80, 0x00, 0x01, 0x85, 0x85, 0x0A, 0x00,
                  0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 8]) + demoapp.ebcdic("DEMOAPPL")


def parse_typed_job(text: str) -> Optional[List[tuple]]:
    """(data type, bytes) records of a typed job; None when the text is not one."""
    records = []
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        keyword, _, rest = line.partition(" ")
        if keyword not in JOB_KEYWORDS:
            return None
        if keyword == "eoj":
            if rest.strip():
                raise ScriptError(number, "eoj takes no bytes")
            records.append((DATA_PRINT_EOJ, b""))
            continue
        try:
            data = bytes.fromhex(rest)
        except ValueError:
            raise ScriptError(number, f"{keyword}: not hex: {rest[:40]!r}") from None
        records.append((DATA_SCS if keyword == "scs" else DATA_3270, data))
    return records


def load_job(path: str) -> List[tuple]:
    """The records of a job file: typed when it reads as one, else raw SCS."""
    with open(path, "rb") as file:
        data = file.read(MAX_JOB + 1)
    if len(data) > MAX_JOB:
        raise ScriptError(0, f"{path}: a job longer than {MAX_JOB} bytes")
    try:
        records = parse_typed_job(data.decode("ascii"))
    except UnicodeDecodeError:
        records = None
    if records is not None:
        return records
    return [(DATA_SCS, data[at:at + MAX_SCS_RECORD]) for at in range(0, len(data), MAX_SCS_RECORD)] \
        + [(DATA_PRINT_EOJ, b"")]


class Demo3287Application(Application):
    """A printer LU over TN3270E: agrees the device and functions, plays
    one print job, then closes."""

    def __init__(self, timeout: float, recorder: Recorder, job: List[tuple]):
        self._timeout = timeout
        self._recorder = recorder
        self._job = job
        self._functions = set()
        self._sequence = 0

    def play(self, conn: Connection) -> None:
        channel = TelnetChannel(conn)
        deadline = time.monotonic() + self._timeout
        channel.send(bytes([IAC, DO, TN3270E]))
        if not channel.await_answers(deadline, [(DO, TN3270E)])[(DO, TN3270E)]:
            raise HostFailure(EXIT_MISMATCH, f"conn {conn.ident}: the printer refuses TN3270E")
        self._negotiate(channel, deadline)
        if FUNCTION_BIND_IMAGE in self._functions:
            self._send(channel, DATA_BIND_IMAGE, lu1_bind_image(), False)
        for data_type, data in self._job:
            if data_type == DATA_SCS and FUNCTION_SCS_CTL_CODES not in self._functions:
                raise HostFailure(EXIT_MISMATCH, f"conn {conn.ident}: SCS data, but SCS-CTL-CODES not agreed")
            if data_type == DATA_PRINT_EOJ and FUNCTION_DATA_STREAM_CTL not in self._functions:
                continue  # without DATA-STREAM-CTL the job just ends
            ask = data_type == DATA_SCS and FUNCTION_RESPONSES in self._functions
            sequence = self._send(channel, data_type, data, ask)
            if ask:
                self._await_response(channel, sequence)
        time.sleep(PRINT_HOLD)
        conn.close(0)

    def _negotiate(self, channel: TelnetChannel, deadline: float) -> None:
        agreed = negotiate_tn3270e(channel, deadline, self._answer_device_request, PRINTER_FUNCTIONS)
        if agreed is None:
            raise HostFailure(EXIT_MISMATCH, f"conn {channel.conn.ident}: the printer turned TN3270E off")
        _, self._functions = agreed

    def _answer_device_request(self, channel: TelnetChannel, request: bytes) -> Optional[str]:
        _, link, device_type, name = split_device_request(request)
        reason = None
        if device_type != PRINTER_TYPE:
            reason = REJECT_INV_DEVICE_TYPE
        elif link == bytes([E_ASSOCIATE]) and not DEVICE_NAME.fullmatch(name):
            reason = REJECT_INV_ASSOCIATE
        elif link == bytes([E_CONNECT]) and not DEVICE_NAME.fullmatch(name):
            reason = REJECT_INV_NAME
        if reason is not None:
            channel.send_sb(TN3270E, bytes([E_DEVICE_TYPE, E_REJECT, E_REASON, reason]))
            return None
        if link == bytes([E_ASSOCIATE]):
            name = name[:7] + "P"  # the printer paired with that display
        elif not link:
            name = f"PRT{channel.conn.ident % 10000:04d}"
        channel.send_sb(TN3270E, bytes([E_DEVICE_TYPE, E_IS]) + PRINTER_TYPE.encode("ascii")
                        + bytes([E_CONNECT]) + name.encode("ascii"))
        return name

    def _send(self, channel: TelnetChannel, data_type: int, data: bytes, ask: bool) -> int:
        sequence = self._sequence
        flag = RESPONSE_ALWAYS if ask else 0
        channel.send_record(bytes([data_type, 0, flag]) + sequence.to_bytes(2, "big") + data)
        self._sequence = (self._sequence + 1) & 0xFFFF
        return sequence

    def _await_response(self, channel: TelnetChannel, sequence: int) -> None:
        deadline = time.monotonic() + self._timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise HostFailure(EXIT_TIMEOUT, f"conn {channel.conn.ident}: no response to "
                                  f"SCS-DATA {sequence}")
            unit = channel.next_unit(deadline, left)
            if unit.kind != "record":
                channel.refuse(unit)
                continue
            expected = bytes([DATA_RESPONSE, 0, RESPONSE_POSITIVE]) + sequence.to_bytes(2, "big") \
                + bytes([DEVICE_END])
            if unit.data != expected:
                raise HostFailure(EXIT_MISMATCH, f"conn {channel.conn.ident}: response to SCS-DATA "
                                  f"{sequence}: expected {hex_bytes(expected)}, got "
                                  f"{hex_bytes(unit.data[:DIFF_WINDOW])}")
            return


# ------------------------------------------------------------ 3812 printer

PRINTER_5250_TYPE = "IBM-3812-1"
RECORD_TYPE_5250 = b"\x12\xa0"
FLAG_FIRST, FLAG_DATA, FLAG_LAST, FLAG_STARTUP = 16, 0, 8, 0x60
MAX_5250_PRINT_DATA = 500      # print data bytes of one record
ATRN, MAX_ATRN_PIECE = 0x03, 200
PRINT_REPLY = bytes([0, 10]) + RECORD_TYPE_5250 + bytes([1, 2, 4, 0, 0, 1])
STARTUP_CODE = re.compile(r"[A-Z0-9]{4}")
PRINTER_VARIABLES = ["IBMRSEED", "DEVNAME", "IBMMSGQNAME", "IBMMSGQLIB", "IBMFONT", "IBMFORMFEED",
                     "IBMBUFFERSIZE", "IBMTRANSFORM"]
TRANSFORM_VARIABLES = ["IBMMFRTYPMDL", "IBMPPRSRC1", "IBMPPRSRC2", "IBMENVELOPE", "IBMWSCSTNAME",
                       "IBMWSCSTLIB", "IBMASCII899"]
TRANSFORM_REPORT = "".join(f"{line}\r\n" for line in (
    ["DEMO COMPANY - TRANSFORMED REPORT", ""]
    + [f"ITEM {n:03d}  {'WIDGET' if n % 2 else 'GADGET':<10} {n * 7:>8} PCS" for n in range(1, 41)]
    + ["", "END OF REPORT"])) + "\f"


def environ_names(data: bytes) -> List[str]:
    """The variable names of a NEW-ENVIRON IS (the bytes after IS), in order."""
    names, name, in_name, i = [], bytearray(), False, 0
    while i < len(data):
        byte = data[i]
        i += 1
        if byte in (ENV_VAR, ENV_USERVAR, ENV_VALUE):
            if in_name:
                names.append(bytes(name).decode("ascii", "replace"))
            name, in_name = bytearray(), byte != ENV_VALUE
            continue
        if byte == ENV_ESC and i < len(data):
            byte = data[i]
            i += 1
        if in_name:
            name.append(byte)
    if in_name:
        names.append(bytes(name).decode("ascii", "replace"))
    return names


def check_printer_environ(payload: bytes, transform: bool) -> str:
    """The printer's IS variables checked; a line for the transcript. Raises
    HostFailure with what is wrong."""
    if not payload or payload[0] != ENV_IS:
        raise HostFailure(EXIT_MISMATCH, "no NEW-ENVIRON IS from the printer")
    names = environ_names(payload[1:])
    values = parse_environ(payload[1:])
    said_transform = values.get("IBMTRANSFORM") == b"1"
    expected = PRINTER_VARIABLES + (TRANSFORM_VARIABLES if said_transform else [])
    if names != expected:
        raise HostFailure(EXIT_MISMATCH, f"NEW-ENVIRON variables {names}, expected {expected}")
    font = values["IBMFONT"]
    if len(font) != 3 or not font.isdigit():
        raise HostFailure(EXIT_MISMATCH, f"IBMFONT {font!r} is not three digits")
    if values["IBMFORMFEED"] not in (b"C", b"U", b"A") or values["IBMTRANSFORM"] not in (b"0", b"1"):
        raise HostFailure(EXIT_MISMATCH, "IBMFORMFEED or IBMTRANSFORM out of range")
    if said_transform != transform:
        raise HostFailure(EXIT_MISMATCH, f"IBMTRANSFORM {values['IBMTRANSFORM']!r}, but the host "
                          f"sends {'a transform' if transform else 'SCS'}")
    return "NEW-ENVIRON IS " + " ".join(f"{name}={hex_bytes(values[name])}" for name in names)


def atrn_pieces(data: bytes) -> bytes:
    return b"".join(bytes([ATRN, len(data[at:at + MAX_ATRN_PIECE])]) + data[at:at + MAX_ATRN_PIECE]
                    for at in range(0, len(data), MAX_ATRN_PIECE))


def startup_record(code: str) -> bytes:
    body = bytes([0x90, 0x00, 4, FLAG_STARTUP, 0, 0]) + bytes(6) + demoapp.ebcdic(code)
    return (len(body) + 4).to_bytes(2, "big") + RECORD_TYPE_5250 + body


def print_record(flag: int, data: bytes) -> bytes:
    return (len(data) + 10).to_bytes(2, "big") + RECORD_TYPE_5250 + bytes([1, 1, 4, flag, 0, 1]) + data


class Demo3812Application(Application):
    """A TN5250 printer: negotiates, sends the start-up response and one
    spooled file, checks each reply, then closes."""

    def __init__(self, timeout: float, recorder: Recorder, job: tuple):
        self._timeout = timeout
        self._recorder = recorder
        self._data, self._startup, self._transform = job

    def play(self, conn: Connection) -> None:
        channel = TelnetChannel(conn)
        deadline = time.monotonic() + self._timeout
        channel.send(bytes([IAC, DO, NEW_ENVIRON]))
        if not channel.await_answers(deadline, [(DO, NEW_ENVIRON)])[(DO, NEW_ENVIRON)]:
            raise HostFailure(EXIT_MISMATCH, f"conn {conn.ident}: the printer refuses NEW-ENVIRON")
        channel.send_sb(NEW_ENVIRON, bytes([ENV_SEND]))
        try:
            note = check_printer_environ(channel.await_sb(deadline, NEW_ENVIRON) or b"", self._transform)
        except HostFailure as failure:
            raise HostFailure(failure.code, f"conn {conn.ident}: {failure}") from None
        self._recorder.note(f"conn {conn.ident}: {note}")
        channel.send(bytes([IAC, DO, TERMINAL_TYPE]))
        if not channel.await_answers(deadline, [(DO, TERMINAL_TYPE)])[(DO, TERMINAL_TYPE)]:
            raise HostFailure(EXIT_MISMATCH, f"conn {conn.ident}: the printer refuses TERMINAL-TYPE")
        channel.send_sb(TERMINAL_TYPE, bytes([TT_SEND]))
        payload = channel.await_sb(deadline, TERMINAL_TYPE)
        terminal = payload[1:].decode("ascii", "replace").upper() if payload and payload[0] == TT_IS else ""
        if terminal != PRINTER_5250_TYPE:
            raise HostFailure(EXIT_MISMATCH, f"conn {conn.ident}: terminal type {terminal[:40]!r} is not "
                              f"{PRINTER_5250_TYPE}")
        agree_binary_and_eor(channel, deadline)
        channel.send_record(startup_record(self._startup))
        for record in self._records():
            channel.send_record(record)
            self._await_reply(channel)
        conn.close(0)

    def _records(self) -> List[bytes]:
        data = atrn_pieces(TRANSFORM_REPORT.encode("ascii")) if self._transform else self._data
        chunks = [data[at:at + MAX_5250_PRINT_DATA] for at in range(0, len(data), MAX_5250_PRINT_DATA)] or [b""]
        last = chunks.pop() if len(chunks) > 1 else b""
        return [print_record(FLAG_FIRST, chunks[0])] + [print_record(FLAG_DATA, c) for c in chunks[1:]] \
            + [print_record(FLAG_LAST, last)]

    def _await_reply(self, channel: TelnetChannel) -> None:
        deadline = time.monotonic() + self._timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise HostFailure(EXIT_TIMEOUT, f"conn {channel.conn.ident}: no reply to a print record")
            unit = channel.next_unit(deadline, left)
            if unit.kind != "record":
                channel.refuse(unit)
                continue
            if unit.data != PRINT_REPLY:
                raise HostFailure(EXIT_MISMATCH, f"conn {channel.conn.ident}: reply {hex_bytes(unit.data[:DIFF_WINDOW])}"
                                  f", expected {hex_bytes(PRINT_REPLY)}")
            return


DEMO_APPLICATIONS = {"3270": Demo3270Application, "5250": Demo5250Application, "3287": Demo3287Application,
                     "3812": Demo3812Application}


# ------------------------------------------------------------------ server

def open_listener(port: int) -> socket.socket:
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    return listener


class Server:
    def __init__(self, sections: List[Section], timeout: float, recorder: Recorder, port: int):
        self._sections = sections
        self._timeout = timeout
        self._recorder = recorder
        self._listener = open_listener(port)
        self._next_ident = 1
        self._failures: List[HostFailure] = []
        self._lock = threading.Lock()

    @property
    def port(self) -> int:
        return self._listener.getsockname()[1]

    def run(self) -> None:
        """Plays every section; raises the first failure."""
        try:
            for section in self._sections:
                if section.parallel:
                    self._run_parallel(section)
                else:
                    for _ in range(section.count):
                        self._serve(self._accept(section), section)
                        if self._failures:
                            break
                if self._failures:
                    raise self._failures[0]
        finally:
            self._listener.close()

    def _accept(self, section: Section) -> Connection:
        self._listener.settimeout(self._timeout)
        try:
            sock, _ = self._listener.accept()
        except socket.timeout:
            raise HostFailure(EXIT_TIMEOUT, f"line {section.line}: accept: no client connected "
                              f"within {self._timeout:g} s") from None
        ident = self._next_ident
        self._next_ident += 1
        return Connection(sock, ident, self._timeout, self._recorder)

    def _serve(self, conn: Connection, section: Section) -> None:
        try:
            ScriptApplication(section).play(conn)
        except OSError as error:
            failure = HostFailure(EXIT_MISMATCH, f"conn {conn.ident}: {error}")
        except HostFailure as caught:
            failure = caught
        else:
            return
        self._recorder.note(f"FAILED: {failure}")
        with self._lock:
            self._failures.append(failure)
        conn.close(section.line)

    def _run_parallel(self, section: Section) -> None:
        threads = []
        try:
            for _ in range(section.count):
                conn = self._accept(section)
                thread = threading.Thread(target=self._serve, args=(conn, section))
                thread.start()
                threads.append(thread)
        finally:
            for thread in threads:
                thread.join()


class DemoServer:
    """Serves the demo application of one session kind until the process is
    stopped: a thread per connection, failures confined to their connection."""

    def __init__(self, kind: str, timeout: float, recorder: Recorder, port: int, job=None):
        self._application = DEMO_APPLICATIONS[kind]
        self._extra = () if job is None else (job,)
        self._timeout = timeout
        self._recorder = recorder
        self._listener = open_listener(port)
        self._active = threading.BoundedSemaphore(DEMO_MAX_CONNECTIONS)

    @property
    def port(self) -> int:
        return self._listener.getsockname()[1]

    def run(self) -> None:
        ident = 0
        # SIGTERM may be delivered to a connection's thread; Python runs its handler only in the
        # main thread, so accept must return now and then for a stop to take effect.
        self._listener.settimeout(0.25)
        while True:
            try:
                sock, _ = self._listener.accept()
            except TimeoutError:
                continue
            except OSError as error:  # out of descriptors, say: let connections end
                print(f"fakehost: accept: {error}", file=sys.stderr, flush=True)
                time.sleep(0.5)
                continue
            if not self._active.acquire(blocking=False):
                sock.close()
                continue
            ident += 1
            threading.Thread(target=self._serve, args=(sock, ident), daemon=True).start()

    def _serve(self, sock: socket.socket, ident: int) -> None:
        # The connection is made here: the main thread must never hold the
        # recorder's lock, which the signal handler takes in that thread.
        conn = Connection(sock, ident, self._timeout, self._recorder)
        try:
            self._application(self._timeout, self._recorder, *self._extra).play(conn)
        except ClientClosed:
            conn.closed_by_client(0)
        except (HostFailure, OSError) as failure:
            self._recorder.note(f"FAILED: {failure}")
            print(f"fakehost: {failure}", file=sys.stderr, flush=True)
            conn.close(0)
        except Exception:  # a fault in the demo itself must not take the host down
            traceback.print_exc()
            conn.close(0)
        finally:
            self._active.release()


def stop_on_signals(recorder: Recorder) -> None:
    """SIGTERM and SIGINT end a demo host at once, but never in the middle
    of a capture or transcript write."""
    def stop(signum, frame):
        recorder.close()
        os._exit(EXIT_OK)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)


class ArgumentParser(argparse.ArgumentParser):
    def error(self, message):
        self.print_usage(sys.stderr)
        print(f"fakehost: {message}", file=sys.stderr)
        sys.exit(EXIT_USAGE)


def parse_arguments(argv):
    parser = ArgumentParser(prog="fakehost.py", description="Scripted fake Telnet host.")
    parser.add_argument("script", nargs="?", help='script file, "-" for stdin')
    parser.add_argument("--demo", choices=sorted(DEMO_APPLICATIONS),
                        help="serve the demo application of this session kind instead of a script")
    parser.add_argument("--timeout", type=float, default=10.0,
                        help="seconds allowed for every accept and read (default 10)")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (default: any free)")
    parser.add_argument("--capture", help="write a pcap of the sessions to this file")
    parser.add_argument("--log", help="write a hex transcript of the sessions to this file")
    parser.add_argument("--job", help="the print job of --demo 3287 or 3812 (default: the demo report)")
    parser.add_argument("--hold", type=float, default=0.0,
                        help="seconds --demo 3287 keeps the connection after its job (default 0)")
    parser.add_argument("--startup", default="I902", help="the start-up response code of --demo 3812 (default I902)")
    parser.add_argument("--transform", action="store_true",
                        help="--demo 3812 sends a host print transform instead of SCS")
    parser.add_argument("--files", help="the folder of the host files of --demo 3270 (default: in memory)")
    parser.add_argument("--ft-mode", choices=("dft", "cut"), default="dft",
                        help="how IND$FILE of --demo 3270 moves files (default: dft)")
    args = parser.parse_args(argv)
    if not args.timeout > 0:
        parser.error("--timeout must be above 0")
    if not 0 <= args.port <= 65535:
        parser.error("--port must be 0 to 65535")
    if (args.script is None) == (args.demo is None):
        parser.error("give a script or --demo KIND")
    if args.job is not None and args.demo not in ("3287", "3812"):
        parser.error("--job goes with --demo 3287 or 3812")
    if args.hold and args.demo != "3287":
        parser.error("--hold goes with --demo 3287")
    if not 0 <= args.hold <= 60:
        parser.error("--hold takes 0 to 60 seconds")
    if (args.startup != "I902" or args.transform) and args.demo != "3812":
        parser.error("--startup and --transform go with --demo 3812")
    if not STARTUP_CODE.fullmatch(args.startup):
        parser.error("--startup takes four letters or digits")
    if args.files is not None and (args.demo != "3270" or not os.path.isdir(args.files)):
        parser.error("--files goes with --demo 3270 and names a folder")
    return args


def run_demo(args) -> int:
    try:
        job = load_job(args.job or DEFAULT_JOB) if args.demo in ("3287", "3812") else None
        if args.demo == "3812":
            job = (b"".join(data for data_type, data in job if data_type == DATA_SCS), args.startup, args.transform)
        global HOST_FILES, FT_MODE, PRINT_HOLD
        HOST_FILES = indfile.HostFiles(args.files)
        FT_MODE = args.ft_mode
        PRINT_HOLD = args.hold
        recorder = Recorder(args.capture, args.log)
        server = DemoServer(args.demo, args.timeout, recorder, args.port, job)
    except (OSError, ScriptError) as error:
        print(f"fakehost: {error}", file=sys.stderr)
        return EXIT_USAGE
    stop_on_signals(recorder)
    print(f"PORT {server.port}", flush=True)
    server.run()
    return EXIT_OK


def main(argv) -> int:
    args = parse_arguments(argv)
    if args.demo:
        return run_demo(args)
    try:
        if args.script == "-":
            text = sys.stdin.buffer.read().decode("utf-8")
        else:
            with open(args.script, encoding="utf-8") as file:
                text = file.read()
        sections = parse_script(text)
        recorder = Recorder(args.capture, args.log)
    except (OSError, UnicodeDecodeError, ScriptError) as error:
        print(f"fakehost: {error}", file=sys.stderr)
        return EXIT_USAGE
    try:
        server = Server(sections, args.timeout, recorder, args.port)
        print(f"PORT {server.port}", flush=True)
        server.run()
        return EXIT_OK
    except HostFailure as failure:
        print(f"fakehost: {failure}", file=sys.stderr)
        return failure.code
    except ScriptError as error:
        print(f"fakehost: {error}", file=sys.stderr)
        return EXIT_USAGE
    except OSError as error:
        print(f"fakehost: {error}", file=sys.stderr)
        return EXIT_USAGE
    finally:
        recorder.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
