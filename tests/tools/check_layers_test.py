#!/usr/bin/env python3
"""tools/check_layers.py against small trees: each case writes a map and a few files, and the
check must name the broken include (or pass). usage: check_layers_test.py SOURCE_DIR"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
CHECK = SOURCE / "tools" / "check_layers.py"

FLOORS = ("Floors, lowest first: `platform/` < `engine/` < `emulator/`, `printing/`, `appmodel/` "
          "< `workbench/`\n\nAbove the floors: `examples/`, `tests/`\n\n")
ROOMS = ("| room | holds | never includes |\n|---|---|---|\n"
         "| `engine/base/` | the lowest room | only |\n"
         "| `engine/net/` | a room above it | only `engine/base/` |\n"
         "| `emulator/` | a floor with a limit on the engine | `engine/net/` |\n"
         "| `emulator/keys/` | a room of its own that may use the net | |\n")

# name, files (path: text), expected output (None: the check passes)
CASES = [
    ("a tree that keeps every rule",
     {"engine/base/Base.h": "", "engine/net/Net.h": '#include "engine/base/Base.h"\n',
      "workbench/Main.cpp": '#include "appmodel/Model.h"\n#include "engine/net/Net.h"\n',
      "appmodel/Model.h": '#include "engine/base/Base.h"\n#include "platform/P.h"\n', "platform/P.h": ""},
     None),
    ("engine includes the workbench",
     {"engine/base/Base.h": "", "workbench/shell/DumpFile.h": "",
      "engine/session/S.h": '\n#include "workbench/shell/DumpFile.h"\n'},
     "engine/session/S.h:2: includes workbench/shell/DumpFile.h, but engine/ stands below workbench/"),
    ("the model includes the workbench",
     {"workbench/W.h": "", "appmodel/Model.h": '#include "workbench/W.h"\n'},
     "appmodel/Model.h:1: includes workbench/W.h, but appmodel/ stands below workbench/"),
    ("floors of one rank include each other",
     {"printing/P.h": "", "emulator/E.h": '#include "printing/P.h"\n'},
     "emulator/E.h:1: includes printing/P.h, but emulator/ and printing/ stand side by side"),
    ("a floor includes a test",
     {"tests/support/Fake.h": "", "engine/base/Base.h": '#include "tests/support/Fake.h"\n'},
     "engine/base/Base.h:1: includes tests/support/Fake.h, but no floor includes tests/"),
    ("Qt-free code includes a qt/ folder, even its own floor's",
     {"emulator/qt/Widget.h": "", "emulator/Core.h": '#include "emulator/qt/Widget.h"\n'},
     "emulator/Core.h:1: includes emulator/qt/Widget.h, but only a qt/ folder includes a qt/ folder"),
    ("a qt/ folder includes the qt/ folder of a floor below",
     {"engine/qt/Form.h": "", "emulator/qt/Widget.h": '#include "engine/qt/Form.h"\n'},
     None),
    ("a room reaches a room its row does not list",
     {"engine/net/Net.h": "", "engine/base/Base.h": '#include "engine/net/Net.h"\n'},
     "engine/base/Base.h:1: includes engine/net/Net.h, but engine/base/ includes only itself of engine/"),
    ("a row forbids a room of a floor below",
     {"engine/net/Net.h": "", "emulator/Core.h": '#include "engine/net/Net.h"\n'},
     "emulator/Core.h:1: includes engine/net/Net.h, but emulator/ never includes engine/net/"),
    ("a sub-folder with a row of its own follows that row, not its parent's",
     {"engine/net/Net.h": "", "emulator/keys/Keys.h": '#include "engine/net/Net.h"\n'},
     None),
    ("a root folder with sources that is no floor",
     {"stray/Stray.cpp": "", "engine/base/Base.h": ""},
     "stray/: holds sources but is neither a floor nor above the floors"),
]


def run_check(files, root_entries=None):
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        text = FLOORS + ROOMS
        if root_entries is not None:
            text += "\nRoot entries: " + ", ".join(f"`{e}`" for e in root_entries) + "\n"
        (root / "ARCHITECTURE.md").write_text(text)
        for path, body in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(body)
        # Floors and rooms the map names exist in every case.
        for room in ("platform", "printing", "appmodel", "workbench", "engine/base", "engine/net", "emulator/keys"):
            (root / room).mkdir(parents=True, exist_ok=True)
        done = subprocess.run([sys.executable, str(CHECK), "--root", folder], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            entries = None
            if name.startswith("a root folder"):
                entries = ["ARCHITECTURE.md", "engine/", "emulator/", "stray/"]
            with self.subTest(name):
                status, out = run_check(files, entries)
                if expected is None:
                    self.assertEqual(status, 0, out)
                else:
                    self.assertEqual(status, 1, out)
                    self.assertIn(expected, out)

    def test_a_stray_file_at_the_root_is_caught(self):
        status, out = run_check({"engine/base/Base.h": "", "stray-picture.png": ""},
                                ["ARCHITECTURE.md", "engine/", "emulator/"])
        self.assertEqual(status, 1, out)
        self.assertIn("stray-picture.png: not a documented root entry", out)

    def test_the_floors_the_includes_show_are_printed(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            (root / "ARCHITECTURE.md").write_text(FLOORS)
            (root / "engine").mkdir()
            (root / "engine" / "E.h").write_text('#include "platform/P.h"\n#include "platform/Q.h"\n')
            done = subprocess.run([sys.executable, str(CHECK), "--root", folder, "--print-floors"],
                                  capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("1 engine/: platform/ (2)", done.stdout)


if __name__ == "__main__":
    unittest.main()
