#!/usr/bin/env python3
"""Writes the records the demo host sends for one scripted walk through its
screens, one record a line in hex, for tests that feed them to a session
without a running host:

    demoscreens.py 3270|5250 > tests/data/screenlists/demo3270.hex

The walk covers every screen, its messages, paging to both ends and the
position field, so the records hold every field layout the demo makes."""
import sys

import demoapp  # beside this file

# (attention key, fields typed), in order, after the sign-on screen.
WALK = [
    ("ENTER", {}),
    ("ENTER", {"user": "guest", "password": "wrong"}),
    ("PF5", {}),
    ("ENTER", {"user": "guest", "password": "demo"}),
    ("ENTER", {}),
    ("ENTER", {"command": "7"}),
    ("ENTER", {"command": "1"}),
    ("PF7", {}),
    ("PF8", {}),
    ("PF8", {}),
    ("PF8", {}),
    ("PF7", {}),
    ("ENTER", {"opt2": "5"}),
    ("ENTER", {"opt3": "9"}),
    ("ENTER", {"position": "m"}),
    ("ENTER", {"position": "zz"}),
    ("CLEAR", {}),
    ("PF1", {}),
    ("PF3", {}),
    ("ENTER", {"command": "2"}),
]


def main() -> int:
    kind = sys.argv[1] if len(sys.argv) == 2 else ""
    encode = {"3270": demoapp.encode_3270, "5250": demoapp.encode_5250}.get(kind)
    if encode is None:
        print(__doc__, file=sys.stderr)
        return 2
    session = demoapp.DemoSession("DEMO0001")
    screens = [session.screen]
    for aid, fields in WALK:
        screens.append(session.handle(demoapp.UserInput(aid, fields)))
    for screen in screens:
        print(encode(screen).hex(" ").upper())
    return 0


if __name__ == "__main__":
    sys.exit(main())
