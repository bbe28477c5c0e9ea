#!/usr/bin/env python3
"""A client of examples/xmlbroker: reads the OUTPUT documents of a mirrored host
session and sends INPUT documents that type into it. Standard library only.

    xmlclient.py --port N [--show] [--check] [--signon]

--signon signs on to the demo host (joe, demo) and opens the customer list
(option 1), one INPUT document a screen; --show prints each screen received as
24 rows of text. --check, before signing on, also checks what a client may rely
on: every frame is a 32-bit little-endian length and that many bytes of an
ORVANE document; a broken document and an OUTPUT document are each answered
with an error document and change nothing; the session still answers
afterwards. Closing the connection at the end is the disconnect, which ends
the broker.

Exit status 0 when every step worked, 1 with a message on standard error
otherwise."""
import argparse
import socket
import struct
import sys
import xml.etree.ElementTree as ElementTree
from typing import List, Optional, Tuple

HEADER = struct.Struct("<I")
MAX_DOCUMENT = 1 << 20
ROWS, COLUMNS = 24, 80


class ClientError(Exception):
    pass


def read_exact(sock: socket.socket, count: int) -> bytes:
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ClientError(f"the broker closed the connection after {len(data)} of {count} bytes")
        data += chunk
    return data


def read_document(sock: socket.socket) -> ElementTree.Element:
    """The next frame as a parsed document; the frame's length is checked."""
    (size,) = HEADER.unpack(read_exact(sock, HEADER.size))
    if size == 0 or size > MAX_DOCUMENT:
        raise ClientError(f"a frame of {size} bytes")
    text = read_exact(sock, size).decode("latin-1")
    root = ElementTree.fromstring(text)
    if root.tag != "ORVANE":
        raise ClientError(f"a document with root {root.tag}")
    return root


def send_document(sock: socket.socket, text: str) -> None:
    data = text.encode("latin-1")
    sock.sendall(HEADER.pack(len(data)) + data)


def fields(root: ElementTree.Element) -> List[ElementTree.Element]:
    return root.findall("./screen/fields/field")


def position(field: ElementTree.Element) -> Tuple[int, int]:
    name = field.get("name", "")
    row, col = name[1:].split("C")
    return int(row), int(col)


def is_input(field: ElementTree.Element) -> bool:
    return field.find("attr").get("prot", "n").lower() != "y"


def is_hidden(field: ElementTree.Element) -> bool:
    return field.find("attr").get("display", "y").lower() != "y"


def rows(root: ElementTree.Element) -> List[str]:
    """The screen as text: each field's value from its position, hidden ones as blanks."""
    grid = [[" "] * COLUMNS for _ in range(ROWS)]
    for field in fields(root):
        row, col = position(field)
        value = field.findtext("value") or ""
        cell = (row - 1) * COLUMNS + col - 1
        for char in value:
            if 0 <= cell < ROWS * COLUMNS:
                grid[cell // COLUMNS][cell % COLUMNS] = " " if is_hidden(field) else char
            cell += 1
    return ["".join(line) for line in grid]


def input_document(screen: ElementTree.Element, values: List[str], key: str) -> str:
    """An INPUT document typing values into the screen's input fields, in order."""
    inputs = [field for field in fields(screen) if is_input(field)]
    if len(values) > len(inputs):
        raise ClientError(f"{len(values)} values for {len(inputs)} input fields")
    typed = "".join(
        f'<field name="{field.get("name")}"><attr mdt="y"/><value>{value}</value></field>'
        for field, value in zip(inputs, values))
    return (f"<ORVANE><status><direction>INPUT</direction><key>{key}</key></status>"
            f"<screen><fields>{typed}</fields></screen></ORVANE>")


def expect_screen(root: ElementTree.Element, text: str) -> None:
    if root.find("error") is not None:
        raise ClientError(f"an error where a screen showing {text!r} was due: {root.findtext('error')}")
    if root.findtext("./status/direction") != "OUTPUT":
        raise ClientError("a screen document whose direction is not OUTPUT")
    if not any(text in line for line in rows(root)):
        raise ClientError(f"the screen does not show {text!r}:\n" + "\n".join(rows(root)))


def expect_error(sock: socket.socket, what: str) -> None:
    answer = read_document(sock)
    if answer.find("error") is None:
        raise ClientError(f"{what} was not answered with an error")


class Client:
    def __init__(self, sock: socket.socket, show: bool):
        self.sock = sock
        self.show = show
        self.screen: Optional[ElementTree.Element] = None

    def next_screen(self, text: str) -> ElementTree.Element:
        self.screen = read_document(self.sock)
        expect_screen(self.screen, text)
        if self.show:
            print("\n".join(line.rstrip() for line in rows(self.screen)), flush=True)
            print(flush=True)
        return self.screen

    def type(self, values: List[str], key: str, then: str) -> None:
        send_document(self.sock, input_document(self.screen, values, key))
        self.next_screen(then)


def check_refusals(client: Client) -> None:
    send_document(client.sock, "<ORVANE><status><direction>INPUT</direction>")
    expect_error(client.sock, "a broken document")
    output = ElementTree.tostring(client.screen, encoding="unicode")
    send_document(client.sock, output)
    expect_error(client.sock, "an OUTPUT document")


def run(port: int, show: bool, check: bool, signon: bool, timeout: float) -> None:
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as sock:
        client = Client(sock, show)
        client.next_screen("Sign On")
        if check:
            check_refusals(client)
        if signon:
            client.type(["joe", "demo"], "ENTER", "Main Menu")
            client.type(["1"], "ENTER", "Customer Records")


def main(argv: List[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--show", action="store_true")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--signon", action="store_true")
    parser.add_argument("--timeout", type=float, default=30.0)
    args = parser.parse_args(argv)
    try:
        run(args.port, args.show, args.check, args.signon, args.timeout)
    except (ClientError, OSError, ElementTree.ParseError) as error:
        print(f"xmlclient: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
