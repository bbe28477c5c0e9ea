#!/usr/bin/env python3
"""A client of the trace server, for tests and for following a trace by hand.

    traceclient.py --port P [--host H] [--name NAME]... [--crlf] [--first] [--records N]
                   [--show] [--timeout S] [--retry S]

Every message from the server is printed as one line: "LIST <hex>" for a trace list,
"RECORD <hex>" for a record, and "CLOSED" when the server ends the connection. With --show
they are text instead: "LIST n traces" with a line "  NAME, started DATE TIME, running" (or
"ended DATE TIME") a trace below it, and "RECORD time thread type text" with the record
type's name (tracedump's). After each list the next --name is sent (with
CR LF after it when --crlf); with --first the first listed trace is asked for, asking again
until one is listed. Without a name left to send the client ends after the list. Each record
is acknowledged with "OK"; after --records N records the client ends by itself. With --retry
a refused connection is tried again for up to S seconds (a server not started yet).
Standard library only.
"""

import argparse
import datetime
import socket
import struct
import sys
import time


def read_exact(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def read_message(sock):
    head = read_exact(sock, 4)
    if head is None:
        return None
    (length,) = struct.unpack("<I", head)
    return read_exact(sock, length)


class Values:
    """Reads tagged values: integers (tags 2, 3, 4, 19) and strings (6, 12)."""

    def __init__(self, data):
        self.data = data
        self.pos = 0

    def tag(self):
        value = self.data[self.pos]
        self.pos += 1
        return value

    def take(self, count):
        value = self.data[self.pos:self.pos + count]
        if len(value) != count:
            raise ValueError("cut value")
        self.pos += count
        return value

    def integer(self):
        sizes = {2: 1, 3: 2, 4: 4, 19: 8}
        tag = self.tag()
        if tag not in sizes:
            raise ValueError("tag %d is no integer" % tag)
        return int.from_bytes(self.take(sizes[tag]), "little", signed=True)

    def string(self):
        tag = self.tag()
        if tag == 6:
            return self.take(self.take(1)[0]).decode("cp1252", "replace")
        if tag == 12:
            return self.take(struct.unpack("<I", self.take(4))[0]).decode("cp1252", "replace")
        raise ValueError("tag %d is no string" % tag)


# The record types by number, as automation/TraceRecord.h names them.
TYPE_NAMES = ["Text", "TextEx", "PageStart", "PageEnd", "CallEntered", "CallLeft", "TextEx6", "TextEx7", "Event",
              "Screen", "Input", "Host", "ConnectionName", "Aid"]


def trace_entries(body):
    """(start date, start time, name, end date, end time) of each listed trace."""
    values = Values(body)
    entries = []
    if values.tag() != 1:
        raise ValueError("no list")
    while values.data[values.pos] != 0:
        start_date, start_time = values.integer(), values.integer()
        name = values.string()
        entries.append((start_date, start_time, name, values.integer(), values.integer()))
    return entries


def trace_names(body):
    return [entry[2] for entry in trace_entries(body)]


def clock(ms):
    return "%02d:%02d:%02d.%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


def moment(date, ms):
    """Day 1 is 1 January 0001, as Python's ordinals count."""
    try:
        day = datetime.date.fromordinal(date).isoformat()
    except (ValueError, OverflowError):
        day = "day %d" % date
    return "%s %s" % (day, clock(ms))


def shown_list(body):
    entries = trace_entries(body)
    lines = ["LIST %d trace%s" % (len(entries), "" if len(entries) == 1 else "s")]
    for start_date, start_time, name, end_date, end_time in entries:
        end = "running" if end_date == 0 else "ended " + moment(end_date, end_time)
        lines.append("  %s, started %s, %s" % (name, moment(start_date, start_time), end))
    return "\n".join(lines)


def shown(record):
    values = Values(record)
    date, ms = values.integer(), values.integer()
    values.integer()
    values.string()
    thread, kind, value_type = values.integer(), values.integer(), values.integer()
    text = values.string() if value_type == 8 else "(%d bytes)" % (len(record) - values.pos)
    kind_name = TYPE_NAMES[kind] if 0 <= kind < len(TYPE_NAMES) else str(kind)
    return "%s %d %s %s" % (clock(ms), thread, kind_name, text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--name", action="append", default=[])
    parser.add_argument("--crlf", action="store_true")
    parser.add_argument("--first", action="store_true")
    parser.add_argument("--records", type=int, default=0)
    parser.add_argument("--show", action="store_true")
    parser.add_argument("--timeout", type=float, default=20.0)
    parser.add_argument("--retry", type=float, default=0.0)
    args = parser.parse_args()

    give_up = time.monotonic() + args.retry
    while True:
        try:
            sock = socket.create_connection((args.host, args.port), timeout=args.timeout)
            break
        except ConnectionRefusedError:
            if time.monotonic() >= give_up:
                raise
            time.sleep(0.05)
    names = list(args.name)
    records = 0
    while True:
        message = read_message(sock)
        if message is None:
            print("CLOSED", flush=True)
            return 0
        # A list begins with the list tag; a record with the integer of its date.
        if message[:1] == b"\x01":
            print(shown_list(message) if args.show else "LIST " + message.hex(" ").upper(), flush=True)
            if args.first:
                listed = trace_names(message)
                if not listed:
                    time.sleep(0.2)
                names = listed[:1] or [""]
            if not names:
                return 0
            name = names.pop(0)
            payload = (name + ("\r\n" if args.crlf else "")).encode("cp1252")
            # An empty name still has to arrive: a zero byte ends it at once.
            sock.sendall(payload or b"\x00")
            continue
        print("RECORD " + (shown(message) if args.show else message.hex(" ").upper()), flush=True)
        sock.sendall(b"OK")
        records += 1
        if args.records and records >= args.records:
            return 0


if __name__ == "__main__":
    sys.exit(main())
