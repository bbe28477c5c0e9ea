#!/usr/bin/env python3
"""A scripted trace server on 127.0.0.1 for the workbench's trace client.

    tracepeer.py [--never-accept] STEP...

Prints "PORT n" once it listens, takes one client and plays the steps in turn:
  list:NAME,NAME   a session list message (an empty NAME list sends an empty list)
  message:N        a message of N bytes: 2, then (i * 7 + 3) % 256 for i = 1 .. N-1
  raw:HEX          a message of the bytes HEX (hexadecimal)
  half:N           the length N and half of such a message, then the connection closes
  length:V         a bare length V (a 32-bit number), nothing after it
  expect:TEXT      reads until TEXT came: "GOT TEXT"
  wait             reads until the client closes: "CLIENT CLOSED"
  close            closes the connection
Then "DONE". With --never-accept the listening socket's queue is filled at once and nothing is
ever accepted: a connect to it gets no answer. Standard library only.
"""

import socket
import struct
import sys
import time

TIMEOUT = 30


def body(count):
    if not count:
        return b""
    pattern = bytes((i * 7 + 3) % 256 for i in range(256))
    return b"\x02" + (pattern * (count // 256 + 1))[1:count]


def integer(value):
    return b"\x04" + struct.pack("<i", value)


def session_list(names):
    data = b"\x01"
    for name in names:
        raw = name.encode("cp1252")
        data += integer(46000) + integer(3600000) + b"\x06" + bytes([len(raw)]) + raw + integer(0) + integer(0)
    return data + b"\x00"


def send_message(sock, data):
    sock.sendall(struct.pack("<I", len(data)) + data)


def never_accept(server):
    # A full queue makes the kernel drop further connection requests unanswered.
    fillers = []
    while True:
        filler = socket.socket()
        filler.settimeout(0.5)
        try:
            filler.connect(server.getsockname())
        except OSError:
            filler.close()
            break
        fillers.append(filler)
    print("PORT %d" % server.getsockname()[1], flush=True)
    time.sleep(TIMEOUT)


def main():
    args = sys.argv[1:]
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    if args and args[0] == "--never-accept":
        server.listen(0)
        never_accept(server)
        return 0
    server.listen(1)
    server.settimeout(TIMEOUT)
    print("PORT %d" % server.getsockname()[1], flush=True)
    client, _ = server.accept()
    client.settimeout(TIMEOUT)
    received = b""
    for step in args:
        kind, _, value = step.partition(":")
        if kind == "list":
            send_message(client, session_list([n for n in value.split(",") if n]))
        elif kind == "message":
            try:
                send_message(client, body(int(value)))
            except (BrokenPipeError, ConnectionResetError):
                # A client that stopped reading may be gone before all is sent.
                print("CLIENT CLOSED", flush=True)
                return 0
        elif kind == "raw":
            send_message(client, bytes.fromhex(value))
        elif kind == "half":
            count = int(value)
            client.sendall(struct.pack("<I", count) + body(count)[: count // 2])
            client.close()
        elif kind == "length":
            client.sendall(struct.pack("<I", int(value)))
        elif kind == "expect":
            want = value.encode("cp1252")
            while want not in received:
                chunk = client.recv(4096)
                if not chunk:
                    print("CLIENT CLOSED before %s" % value, flush=True)
                    return 1
                received += chunk
            received = received[received.index(want) + len(want):]
            print("GOT %s" % value, flush=True)
        elif kind == "wait":
            try:
                while client.recv(4096):
                    pass
            except ConnectionResetError:
                pass
            print("CLIENT CLOSED", flush=True)
        elif kind == "close":
            client.close()
        else:
            print("unknown step %s" % step, flush=True)
            return 3
    print("DONE", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
