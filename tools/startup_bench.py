#!/usr/bin/env python3
"""Start-up cost of a headless client beside s3270's, in one run against one demo host.

Usage:
    startup_bench.py --hostscreen PATH [--s3270 PATH] [--runs N] [--libs PROGRAM]...

Starts tests/support/fakehost.py --demo 3270 once, then runs hostscreen (which connects,
prints the first screen and ends) and s3270 (Connect, Wait(InputField), Ascii, Quit) N times
each, taking turns, and prints the medians side by side: the CPU (user + system) each
process spent until it ended after the first screen, its peak resident set, and the ratios
hostscreen / s3270. Each --libs PROGRAM adds a line with the number of shared libraries
ldd lists for it. Exit status 1 when a run fails or shows no sign-on screen; without s3270
only hostscreen's figures are printed.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FAKEHOST = os.path.join(HERE, "..", "tests", "support", "fakehost.py")
SCREEN_MARK = b"Sign On"


def start_host():
    host = subprocess.Popen([sys.executable, FAKEHOST, "--demo", "3270"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    line = host.stdout.readline().decode().split()
    if len(line) != 2 or line[0] != "PORT":
        host.kill()
        raise SystemExit("startup_bench: the demo host did not start")
    return host, int(line[1])


# A forked child's peak RSS starts at its parent's (the kernel keeps the copy's high-water mark
# across exec), so a small C runner, not this interpreter, starts the programs measured.
RUNNER_C = r"""
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char** argv) {
    if (argc < 2) return 127;
    pid_t pid = fork();
    if (pid == 0) { execvp(argv[1], argv + 1); _exit(127); }
    int status = 0;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return 127;
    fprintf(stderr, "RUSAGE %ld %ld %ld\n", (long)(usage.ru_utime.tv_sec * 1000000 + usage.ru_utime.tv_usec),
            (long)(usage.ru_stime.tv_sec * 1000000 + usage.ru_stime.tv_usec), usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
"""


def build_runner(folder):
    source = os.path.join(folder, "runner.c")
    runner = os.path.join(folder, "runner")
    with open(source, "w") as f:
        f.write(RUNNER_C)
    subprocess.run([os.environ.get("CC", "cc"), "-O2", "-o", runner, source], check=True)
    return runner


def run_once(runner, argv, stdin_bytes):
    """Runs argv to its end; answers its CPU in ms and its peak RSS in MiB."""
    proc = subprocess.run([runner] + argv, input=stdin_bytes, capture_output=True, timeout=60)
    usage = [line.split() for line in proc.stderr.decode(errors="replace").splitlines() if line.startswith("RUSAGE ")]
    if proc.returncode != 0 or SCREEN_MARK not in proc.stdout or not usage:
        raise SystemExit(f"startup_bench: {argv[0]} failed (status {proc.returncode})")
    user_us, system_us, rss_kib = (int(v) for v in usage[-1][1:])
    return (user_us + system_us) / 1000.0, rss_kib / 1024.0


def library_count(program):
    out = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    return sum(1 for line in out.splitlines() if line.strip())


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--hostscreen", required=True)
    parser.add_argument("--s3270", default=shutil.which("s3270"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--libs", action="append", default=[])
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="startup-bench-")
    runner = build_runner(scratch)
    host, port = start_host()
    target = f"127.0.0.1:{port}"
    figures = {"hostscreen": [], "s3270": []}
    try:
        for _ in range(args.runs):
            figures["hostscreen"].append(run_once(runner, [args.hostscreen, "--timeout", "10000", target], b""))
            if args.s3270:
                script = f"Connect({target})\nWait(10,InputField)\nAscii()\nQuit()\n".encode()
                figures["s3270"].append(run_once(runner, [args.s3270], script))
            time.sleep(0.05)
    finally:
        host.terminate()
        host.wait()
        shutil.rmtree(scratch, ignore_errors=True)

    medians = {}
    print(f"{'program':<12} {'CPU to first screen (ms)':>26} {'peak RSS (MiB)':>16}   medians of {args.runs}")
    for name, runs in figures.items():
        if not runs:
            continue
        cpu = statistics.median(r[0] for r in runs)
        rss = statistics.median(r[1] for r in runs)
        medians[name] = (cpu, rss)
        print(f"{name:<12} {cpu:>26.1f} {rss:>16.1f}")
    if "s3270" in medians and medians["s3270"][0] > 0:
        ours, theirs = medians["hostscreen"], medians["s3270"]
        print(f"{'ratio':<12} {ours[0] / theirs[0]:>25.2f}x {ours[1] / theirs[1]:>15.2f}x   hostscreen / s3270")
    for program in args.libs:
        print(f"libraries: {os.path.basename(program)} {library_count(program)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
