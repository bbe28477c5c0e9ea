#!/usr/bin/env python3
"""tools/run ends every process it started, with each of its options: when its program ends,
when the program fails, on SIGTERM to tools/run and on SIGINT to its process group (Ctrl+C).

The programs are stand-ins (ORV_RUN_PROGRAMS): each says it started, gives the port lines
the script waits for, then ends, fails or sleeps as told. The demo hosts and the Python
clients are the real ones. tools/run runs from a scratch tree that links to the source
tree, so what it writes under build/ stays in scratch. Every process started carries a
marker in its environment; after tools/run ends none may be left.
usage: run_children_test.py SOURCE_DIR
"""
import concurrent.futures
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

STAND_IN = """#!/usr/bin/env bash
touch "$ORV_STAND_IN_STARTED"
echo "PORT 1"
echo "listening on port 1, a stand-in"
case $ORV_STAND_IN in
  ends) exit 0 ;;
  fails) exit 3 ;;
  *) exec sleep 60 ;;
esac
"""
PROGRAMS = ["hostscreen", "hostterm", "tracedump", "ohioscreen", "xmlbroker", "orvcom", "orvpool", "comhost",
            "printfile", "hostprint", "lpdserver", "orv_bench", "orv_session_scale"]
# Each option once to its end (the program ending or failing) and once ended by a signal (to
# tools/run alone, or to its process group as Ctrl+C does); the two kinds of each alternate
# down the table, so every trap is exercised without running each option four times.
CASES = [
    ([], "ends", "SIGINT"),
    (["--demo", "5250"], "fails", "SIGTERM"),
    (["myhost.example:23"], "ends", "SIGINT"),
    (["--xml"], "ends", "SIGTERM"),
    (["--trace", "{work}/trace"], "ends", "SIGINT"),
    # Its client waits 20 s for the trace server of a program that ended at once.
    (["--trace-server"], "fails", "SIGTERM"),
    (["--hotspots"], "ends", "SIGINT"),
    (["--macro"], "fails", "SIGTERM"),
    (["--transfer"], "ends", "SIGINT"),
    (["--transfer", "cut"], "fails", "SIGTERM"),
    (["--transfer", "definition"], "ends", "SIGINT"),
    (["--ohio"], "ends", "SIGTERM"),
    (["--ohio", "--demo", "5250"], "fails", "SIGINT"),
    (["--virtual"], "ends", "SIGTERM"),
    (["--record", "{work}/record"], "fails", "SIGINT"),
    (["--mirror"], "ends", "SIGTERM"),
    (["--com"], "fails", "SIGINT"),
    (["--com", "5250"], "ends", "SIGTERM"),
    (["--com", "pages"], "fails", "SIGINT"),
    (["--emulator"], "fails", "SIGINT"),
    (["--emulator", "--demo", "5250"], "ends", "SIGTERM"),
    (["--emulator", "--show", "xmlvirtual"], "fails", "SIGINT"),
    (["--printer"], "ends", "SIGTERM"),
    (["--printer", "3812"], "fails", "SIGINT"),
    (["--lpd"], "ends", "SIGTERM"),
    (["--bench"], "fails", "SIGINT"),
    (["--print"], "ends", "SIGTERM"),
    (["--print-setup", "{work}/layout.xml"], "fails", "SIGINT"),
]
RUN_LIMIT_S = 20     # a whole run against stand-ins; the demo host starts in well under a second
SIGNAL_LIMIT_S = 5   # the stand-in sleeps 60 s: ending sooner means the signal was acted on


def marked(mark):
    """The processes whose environment carries the marker."""
    needle = f"ORV_RUN_MARK={mark}".encode() + b"\0"
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if needle in (entry / "environ").read_bytes():
                found.append((int(entry.name), (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode()))
        except OSError:
            pass
    return found


def wait_for(condition, limit_s):
    end = time.monotonic() + limit_s
    while not condition():
        if time.monotonic() > end:
            return False
        time.sleep(0.05)
    return True


def run_once(root, stand_ins, scratch, args, mode):
    """One tools/run; returns what went wrong, or None."""
    work = pathlib.Path(tempfile.mkdtemp(dir=scratch))
    mark = uuid.uuid4().hex
    started = work / "started"
    env = dict(os.environ, ORV_RUN_PROGRAMS=str(stand_ins), ORV_RUN_MARK=mark, DISPLAY=":99",
               ORV_STAND_IN="sleeps" if mode.startswith("SIG") else mode, ORV_STAND_IN_STARTED=str(started),
               ORV_LPD_OUT=str(work))
    env.pop("ORV_LPD_SERVER", None)
    args = [a.format(work=work) for a in args]
    name = " ".join(["tools/run", *args]) + f" ({mode})"
    with open(work / "output", "wb") as output:
        run = subprocess.Popen(["bash", str(root / "tools" / "run"), *args], env=env, stdin=subprocess.DEVNULL,
                               stdout=output, stderr=subprocess.STDOUT, start_new_session=True)
    problem = None
    limit = RUN_LIMIT_S
    if mode.startswith("SIG"):
        if not wait_for(started.exists, RUN_LIMIT_S):
            problem = "its program never started"
        else:
            try:
                if mode == "SIGTERM":
                    os.kill(run.pid, signal.SIGTERM)
                else:
                    os.killpg(run.pid, signal.SIGINT)
            except ProcessLookupError:
                pass
            limit = SIGNAL_LIMIT_S
    try:
        status = run.wait(timeout=limit)
        if problem is None and mode == "fails" and status == 0:
            problem = "a failed program ended with status 0"
    except subprocess.TimeoutExpired:
        problem = problem or f"still running after {limit} s"
        os.killpg(run.pid, signal.SIGKILL)
        run.wait()
    wait_for(lambda: not marked(mark), 2)
    left = marked(mark)
    for pid, _ in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if left:
        problem = (problem + "; " if problem else "") + "left running: " + "; ".join(f"{pid} {cmd}" for pid, cmd in left)
    if problem:
        return f"{name}: {problem}\n{(work / 'output').read_text(errors='replace')}"
    return None


def main():
    source = pathlib.Path(sys.argv[1]).resolve()
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="run-children-"))
    try:
        root = scratch / "tree"
        (root / "tools").mkdir(parents=True)
        for entry in source.iterdir():
            if entry.name not in ("tools", "build") and not entry.name.startswith("build-"):
                (root / entry.name).symlink_to(entry)
        for entry in (source / "tools").iterdir():
            (root / "tools" / entry.name).symlink_to(entry)
        stand_ins = scratch / "programs"
        stand_ins.mkdir()
        for program in PROGRAMS:
            (stand_ins / program).write_text(STAND_IN)
            (stand_ins / program).chmod(0o755)

        problems = []
        # tools/run --help is its own, not hostscreen's usage.
        shown = subprocess.run(["bash", str(root / "tools" / "run"), "--help"], capture_output=True, text=True,
                               timeout=10)
        if shown.returncode != 0 or "tools/run --ohio" not in shown.stdout or "usage: hostscreen" in shown.stdout:
            problems.append(f"tools/run --help printed:\n{shown.stdout}{shown.stderr}")

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            runs = [pool.submit(run_once, root, stand_ins, scratch, args, mode)
                    for args, ending, sent in CASES for mode in (ending, sent)]
            problems += [p for p in (r.result() for r in runs) if p]
        for problem in problems:
            print(problem, file=sys.stderr)
        print(f"{len(runs)} runs, {len(problems)} with a problem")
        return 1 if problems else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
