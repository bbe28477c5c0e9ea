#!/usr/bin/env python3
"""tools/run ends every process it started, with each of its options: when its program ends,
when the program fails, on SIGTERM to tools/run and on SIGINT to its process group (Ctrl+C).
A build that takes a while shows how far it is, and then goes quiet; a failed one shows its
output.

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
import re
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
# Stands in for cmake --build: eight steps as ninja writes them, slow (past tools/run's three
# quiet seconds), quick, or failing at once.
FAKE_CMAKE = """#!/usr/bin/env bash
[[ " $* " == *" --build "* ]] || { echo "the stand-in only builds" >&2; exit 1; }
pause=0.6
[ "$ORV_FAKE_BUILD" = slow ] || pause=0
for i in 1 2 3 4 5 6 7 8; do
  echo "[$i/8] Building CXX object examples/step$i.o"
  [ "$ORV_FAKE_BUILD" != fails ] || { echo "FAILED: examples/step$i.o"; echo "step$i.cpp:1: error: a stand-in fault"; exit 1; }
  sleep "$pause"
done
"""
# tools/run --app-model builds hsvdump with the stand-in cmake: (build, on a terminal, what
# must hold of the run's status and of what it wrote).
PROGRESS_CASES = [
    ("slow", True, "the progress line is rewritten in place, then cleared"),
    ("slow", False, "a plain progress line"),
    ("quick", False, "nothing but the program's output"),
    ("fails", False, "the build's output and status 1"),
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


def make_tree(source, root):
    """A tree of links to the source tree, with a tools/ of its own and no build folder."""
    (root / "tools").mkdir(parents=True)
    for entry in source.iterdir():
        if entry.name not in ("tools", "build") and not entry.name.startswith("build-"):
            (root / entry.name).symlink_to(entry)
    for entry in (source / "tools").iterdir():
        (root / "tools" / entry.name).symlink_to(entry)


def write_program(path, text):
    path.write_text(text)
    path.chmod(0o755)


def run_on_terminal(args, env, cwd):
    """Runs args with standard output and error on a new terminal; (status, what it wrote)."""
    import pty
    master, slave = pty.openpty()
    run = subprocess.Popen(args, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=slave, stderr=slave,
                           start_new_session=True)
    os.close(slave)
    written = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the terminal closes with its last writer
            break
        if not chunk:
            break
        written += chunk
    os.close(master)
    return run.wait(timeout=RUN_LIMIT_S), written.decode(errors="replace")


def progress_once(source, scratch, build, terminal, expected):
    """tools/run --app-model with the stand-in build; returns what went wrong, or None."""
    work = pathlib.Path(tempfile.mkdtemp(dir=scratch))
    root = work / "tree"
    make_tree(source, root)
    examples = root / "build" / "examples"
    examples.mkdir(parents=True)
    for name in ("CMakeCache.txt", "build.ninja"):
        (root / "build" / name).write_text("")
    # The packages count as checked, so tools/run installs nothing.
    with open(source / "tools" / "deps", "rb") as deps:
        checked = subprocess.run(["sha256sum"], stdin=deps, capture_output=True, text=True, check=True)
    (root / "build" / ".deps-checked").write_text(checked.stdout)
    write_program(examples / "hsvdump", STAND_IN)
    bin_dir = work / "bin"
    bin_dir.mkdir()
    write_program(bin_dir / "cmake", FAKE_CMAKE)
    env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}", ORV_FAKE_BUILD=build, ORV_STAND_IN="ends",
               ORV_STAND_IN_STARTED=str(work / "started"), TERM="xterm")
    env.pop("ORV_RUN_PROGRAMS", None)
    env.pop("CMAKE_BUILD_PARALLEL_LEVEL", None)
    args = ["bash", str(root / "tools" / "run"), "--app-model"]
    if terminal:
        status, out = run_on_terminal(args, env, root)
        err = out
    else:
        done = subprocess.run(args, env=env, cwd=root, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=RUN_LIMIT_S)
        status, out, err = done.returncode, done.stdout, done.stderr
    steps = re.findall(r"\[[0-9]/8\] Building CXX object examples/step[0-9]\.o", err)
    ran = "PORT 1" in out
    if build == "fails":
        ok = status == 1 and "FAILED: examples/step1.o" in err and "a stand-in fault" in err and not ran
    elif build == "quick":
        ok = status == 0 and err == "" and ran
    elif terminal:
        # Two steps or more, each drawn over the last, none ending its line; cleared before
        # the program writes.
        rewrites = out.count("\r\x1b[K[")
        cleared = out.find("\r\x1b[KPORT 1") >= 0 or re.search(r"\r\x1b\[K\r?\n?PORT 1", out) is not None
        ok = status == 0 and rewrites >= 2 and len(steps) == rewrites and cleared and not re.search(r"step[0-9]\.o\r?\n", out)
    else:
        ok = status == 0 and 1 <= len(steps) <= 2 and "\r" not in err and "\x1b" not in err and ran and \
            all(line in steps for line in err.splitlines())
    if ok:
        return None
    return f"tools/run --app-model, a {build} build{' on a terminal' if terminal else ''}: not {expected}; " \
           f"status {status}:\n{out!r}\n{err!r}"


def main():
    source = pathlib.Path(sys.argv[1]).resolve()
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="run-children-"))
    try:
        root = scratch / "tree"
        make_tree(source, root)
        stand_ins = scratch / "programs"
        stand_ins.mkdir()
        for program in PROGRAMS:
            write_program(stand_ins / program, STAND_IN)

        problems = []
        # tools/run --help is its own, not hostscreen's usage.
        shown = subprocess.run(["bash", str(root / "tools" / "run"), "--help"], capture_output=True, text=True,
                               timeout=10)
        if shown.returncode != 0 or "tools/run --ohio" not in shown.stdout or "usage: hostscreen" in shown.stdout:
            problems.append(f"tools/run --help printed:\n{shown.stdout}{shown.stderr}")

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            runs = [pool.submit(run_once, root, stand_ins, scratch, args, mode)
                    for args, ending, sent in CASES for mode in (ending, sent)]
            runs += [pool.submit(progress_once, source, scratch, *case) for case in PROGRESS_CASES]
            problems += [p for p in (r.result() for r in runs) if p]
        for problem in problems:
            print(problem, file=sys.stderr)
        print(f"{len(runs)} runs, {len(problems)} with a problem")
        return 1 if problems else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
