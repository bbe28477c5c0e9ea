#!/usr/bin/env python3
"""Every program explains itself and reads its options alike.

For each program: --help ends with status 0 and lists, each on a line with what it does, the
options of the program's row below and no other; each option the help lists is one the
program takes (one with a value asks for it, a switch lets a later wrong option be the one
named); a wrong option names itself and points to --help, on standard error with the usage
status, also after an operand. A few rows show that the options give the same result before
and after the operands.

usage: program_options_test.py SOURCE_DIR NAME=PATH...
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

# The options each program's help lists (--help itself aside), and its usage status.
PROGRAMS = {
    "hostscreen": (["--type", "--model", "--profile", "--keys", "--press", "--fields", "--xml", "--timeout", "--trace",
                    "--trace-port", "--hotspots", "--templates", "--analyse", "--record-macro", "--play-macro",
                    "--send", "--receive", "--definition", "--binary", "--host"], 2),
    "hostterm": (["--type", "--model", "--profile", "--keys", "--style", "--store", "--show", "--screenshot",
                  "--timeout", "--trace-viewer"], 2),
    # 2 is its time-out's status.
    "hostprint": (["--type", "--profile", "--printer", "--folder", "--jobs", "--timeout"], 3),
    "printfile": (["--scs", "--codepage", "--text", "--printer", "--folder", "--layout", "--postscript", "--lines",
                   "--columns", "--font", "--size", "--landscape", "--edit-layout"], 2),
    "lpdserver": (["--port", "--settings", "--spool", "--allow", "--idle-timeout", "--ebcdic", "--printer",
                   "--folder"], 2),
    "xmlbroker": (["--type", "--port", "--record", "--timeout"], 2),
    "ohioscreen": (["--timeout", "--wait", "--user", "--password", "--find"], 2),
    "tracedump": ([], 2),
    "hsvdump": (["--fields", "--classes"], 2),
    "runscript": (["--type", "--timeout", "--profile", "--aid-keys"], 2),
    "orvcom": (["--registry", "--events"], 2),
    "orvpool": (["--registry"], 2),
    "comhost": (["--registry", "--design", "--events", "--properties", "--screenshot"], 2),
    "kilnex": (["--profiles", "--connect", "--view", "--screenshot", "--script", "--run", "--dump", "--trace-file",
                "--save-trace", "--save-screen", "--templates", "--follow", "--session", "--keys", "--replay"], 2),
}
# Command lines that give the same output with the options before and after the operands
# ({source} is the source tree).
ANY_ORDER = [
    ("hsvdump", ["--fields", "{source}/resources/demo/models/demo.hsv"],
     ["{source}/resources/demo/models/demo.hsv", "--fields"]),
    ("printfile", ["--scs", "--codepage", "CP037", "{source}/tests/data/print/longline.scs"],
     ["{source}/tests/data/print/longline.scs", "--codepage", "CP037", "--scs"]),
    ("hostscreen", ["--type", "virtual", "--fields", "--keys", "joe@Tdemo@E", "{source}/resources/demo/models/demo.hsv"],
     ["{source}/resources/demo/models/demo.hsv", "--keys", "joe@Tdemo@E", "--fields", "--type", "virtual"]),
]
WRONG = "--no-such-option"
OPTION_LINE = re.compile(r"^  (--[a-z][a-z0-9-]*)((?: [^ ]+)*?)  +\S")
RUN_LIMIT_S = 60


class ProgramOptionsTest(unittest.TestCase):
    source = ""
    paths = {}

    def run_program(self, name, args):
        with tempfile.TemporaryDirectory(prefix="program-options-") as work:
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            env.update(QT_QPA_PLATFORM="offscreen", HOME=work, XDG_CONFIG_HOME=work, ORV_REGISTRY=f"{work}/registry")
            done = subprocess.run([self.paths[name], *args], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, errors="replace", timeout=RUN_LIMIT_S)
        return done.returncode, done.stdout, done.stderr

    def check_program(self, name):
        options, usage_status = PROGRAMS[name]
        status, out, err = self.run_program(name, ["--help"])
        self.assertEqual(status, 0, f"{name} --help: {err}")
        lines = out.splitlines()
        self.assertTrue(lines and lines[0].startswith(f"usage: {name} [options]"), f"{name} --help:\n{out}")
        self.assertTrue(len(lines) > 1 and lines[1].strip(), f"{name} --help says nothing of what it does:\n{out}")
        listed = {}
        for line in lines:
            match = OPTION_LINE.match(line)
            if match:
                listed[match.group(1)] = match.group(2).split()
        self.assertEqual(sorted(listed), sorted(options + ["--help"]), f"{name} --help lists:\n{out}")

        def refused(args, text):
            status, out, err = self.run_program(name, args)
            self.assertEqual(status, usage_status, f"{name} {' '.join(args)}: {err}")
            self.assertEqual(out, "", f"{name} {' '.join(args)} printed")
            self.assertIn(f"{name}: {text} (see {name} --help)", err.splitlines(), f"{name} {' '.join(args)}")

        refused([WRONG], f"unknown option '{WRONG}'")
        refused(["operand", WRONG], f"unknown option '{WRONG}'")
        for option, values in listed.items():
            if option == "--help":
                continue
            if values:
                refused([option], f"option '{option}' needs " + ("a value" if len(values) == 1 else f"{len(values)} values"))
            else:
                refused([option, WRONG], f"unknown option '{WRONG}'")

    def check_any_order(self, name, before, after):
        def run(args):
            return self.run_program(name, [a.format(source=self.source) for a in args])
        first, second = run(before), run(after)
        self.assertEqual(first[0], 0, f"{name} {' '.join(before)}: {first[2]}")
        self.assertEqual(second, first, f"{name}: the options after the operands read otherwise")


def add_tests():
    for name in PROGRAMS:
        def test(self, name=name):
            if name not in self.paths:
                self.fail(f"no path given for {name}")
            self.check_program(name)
        setattr(ProgramOptionsTest, f"test_{name}", test)
    for index, (name, before, after) in enumerate(ANY_ORDER):
        def test(self, name=name, before=before, after=after):
            self.check_any_order(name, before, after)
        setattr(ProgramOptionsTest, f"test_any_order_{index}_{name}", test)


def main():
    args = sys.argv[1:]
    ProgramOptionsTest.source = args.pop(0)
    for arg in args:
        name, path = arg.split("=", 1)
        ProgramOptionsTest.paths[name] = path
    add_tests()
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
