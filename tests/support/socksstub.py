#!/usr/bin/env python3
"""A SOCKS 4 / 4A proxy for the tests that records what it was asked for.

Usage:
    socksstub.py [--timeout SECONDS] [--reply CODE] [--target HOST:PORT]

Listens on 127.0.0.1 on a free port, prints "PORT <n>" as the first line on
stdout, serves one client and exits. For the request it prints one line:

    REQUEST SOCKS4 user=<user id> host=<a.b.c.d> port=<n>
    REQUEST SOCKS4A user=<user id> host=<name> port=<n>

then answers with --reply (default 90, granted). When granted it connects to
--target (default: the host and port asked for) and relays bytes both ways
until one side closes. A gateway agent does the same with the host it learns.

Exit codes: 0 served, 1 malformed request or target unreachable, 2 time-out.
"""

import argparse
import select
import socket
import struct
import sys

MAX_FIELD = 1024  # a user id or host name longer than this is malformed


def read_exact(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise EOFError("client closed during the request")
        data += chunk
    return data


def read_until_nul(sock):
    data = b""
    while True:
        byte = read_exact(sock, 1)
        if byte == b"\0":
            return data
        data += byte
        if len(data) > MAX_FIELD:
            raise ValueError("field too long")


def relay(a, b, timeout):
    sockets = [a, b]
    while True:
        ready, _, _ = select.select(sockets, [], [], timeout)
        if not ready:
            raise TimeoutError("relay idle")
        for s in ready:
            data = s.recv(65536)
            if not data:
                return
            (b if s is a else a).sendall(data)


def serve(client, args):
    head = read_exact(client, 8)
    version, command, port = struct.unpack("!BBH", head[:4])
    if version != 4 or command != 1:
        raise ValueError("not a SOCKS 4 CONNECT")
    ip = head[4:8]
    user = read_until_nul(client).decode("latin-1")
    if ip[:3] == b"\0\0\0" and ip[3] != 0:
        kind, host = "SOCKS4A", read_until_nul(client).decode("latin-1")
    else:
        kind, host = "SOCKS4", socket.inet_ntoa(ip)
    print(f"REQUEST {kind} user={user} host={host} port={port}", flush=True)

    if args.reply != 90:
        client.sendall(struct.pack("!BBH4s", 0, args.reply, 0, b"\0\0\0\0"))
        return
    target_host, target_port = host, port
    if args.target:
        target_host, _, text = args.target.rpartition(":")
        target_port = int(text)
    upstream = socket.create_connection((target_host, target_port), timeout=args.timeout)
    with upstream:
        client.sendall(struct.pack("!BBH4s", 0, 90, 0, b"\0\0\0\0"))
        relay(client, upstream, args.timeout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--reply", type=int, default=90)
    parser.add_argument("--target", default="")
    args = parser.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(args.timeout)
    print(f"PORT {listener.getsockname()[1]}", flush=True)
    try:
        client, _ = listener.accept()
        with client:
            client.settimeout(args.timeout)
            serve(client, args)
    except (socket.timeout, TimeoutError) as error:
        print(f"time-out: {error}", file=sys.stderr)
        return 2
    except (OSError, EOFError, ValueError) as error:
        print(f"failed: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
