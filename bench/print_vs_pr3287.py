#!/usr/bin/env python3
"""Printing side by side with pr3287 on the same SCS stream, in one run.

The demo 3287 host plays a job of full 66 x 132 report pages (the page of BM_Scs_Page_66x132)
to each printer in turn: pr3287 writing text, and hostprint writing a PDF. For each it takes
the median of ROUNDS runs of
  first_page_ms  wall time from starting the printer to the end of a one-page job
  pages_per_s    pages of a PAGES-page job over its wall time from start to end
  cpu_ms_per_page  the printer's own CPU (user + system) for that job over its pages
and prints the ratios ours / pr3287's. Targets: pages/s >= 0.5x, first page <= 1.5x.

usage: print_vs_pr3287.py HOSTPRINT SOURCE_DIR [--pages N] [--rounds N] [--printer-cpu C]
                          [--host-cpu C]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LINES, COLUMNS = 66, 132


def page() -> bytes:
    ebcdic = lambda text: text.encode("cp037")
    tabs = bytes(range(13, COLUMNS, 12))
    data = bytearray([0x2B, 0xC1, 4 + len(tabs), COLUMNS, 1, COLUMNS]) + tabs
    data += bytes([0x2B, 0xC2, 0x04, LINES, 0x01, LINES])
    for line in range(1, LINES + 1):
        for column in range(COLUMNS // 12):
            data += ebcdic(f"R{line}C{column} AMOUNT") + b"\x05"
        if line == 3:
            data += bytes([0x34, 0xC0, 0x01]) + ebcdic("_" * COLUMNS)
        data += b"\x15"
    return bytes(data + b"\x0c")


def start_host(source_dir: str, job: str, cpu: str) -> tuple:
    host = subprocess.Popen(["taskset", "-c", cpu, sys.executable, os.path.join(source_dir, "tests/support/fakehost.py"),
                             "--demo", "3287", "--job", job], stdout=subprocess.PIPE, text=True)
    word, _, port = host.stdout.readline().partition(" ")
    if word != "PORT":
        host.kill()
        sys.exit("the demo host did not start")
    return host, port.strip()


def run_printer(argv: list, cpu: str, env: dict) -> tuple:
    """Wall seconds and the printer's CPU seconds, to its end."""
    start = time.monotonic()
    child = subprocess.Popen(["taskset", "-c", cpu] + argv, stdout=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{argv[0]} ended with {child.returncode}")
    return wall, usage.ru_utime + usage.ru_stime


def one_job(kind: str, args, port: str, scratch: str) -> tuple:
    """The job of the host on port, printed once (the demo host plays it to every client)."""
    target = f"127.0.0.1:{port}"
    if kind == "pr3287":
        out = os.path.join(scratch, "pr3287.txt")
        result = run_printer(["pr3287", "-command", f"cat > '{out}'", target], args.printer_cpu, os.environ)
        if os.path.getsize(out) == 0:
            sys.exit("pr3287 printed nothing")
    else:
        folder = os.path.join(scratch, "pdf")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        result = run_printer([args.hostprint, "--type", "3287", "--folder", folder, "--jobs", "1",
                              "--timeout", "120000", target], args.printer_cpu,
                             dict(os.environ, XDG_RUNTIME_DIR=scratch, QT_QPA_PLATFORM="offscreen"))
        if not any(name.endswith(".pdf") for name in os.listdir(folder)):
            sys.exit("hostprint wrote no PDF")
    return result


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("hostprint")
    parser.add_argument("source_dir")
    parser.add_argument("--pages", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--printer-cpu", default="7")
    parser.add_argument("--host-cpu", default="6")
    args = parser.parse_args()
    if not shutil.which("pr3287"):
        sys.exit("pr3287 is not installed (tools/deps installs it)")
    scratch = tempfile.mkdtemp(prefix="print-vs-pr3287-")
    hosts = []
    try:
        one, many = os.path.join(scratch, "one.scs"), os.path.join(scratch, "many.scs")
        with open(one, "wb") as f:
            f.write(page())
        with open(many, "wb") as f:
            f.write(page() * args.pages)
        hosts = [start_host(args.source_dir, job, args.host_cpu) for job in (one, many)]
        figures = {}
        for kind in ("pr3287", "hostprint"):
            first, rate, cpu = [], [], []
            for _ in range(args.rounds):
                first.append(one_job(kind, args, hosts[0][1], scratch)[0] * 1000)
                wall, used = one_job(kind, args, hosts[1][1], scratch)
                rate.append(args.pages / wall)
                cpu.append(used * 1000 / args.pages)
            figures[kind] = (statistics.median(first), statistics.median(rate), statistics.median(cpu))
        print(f"{'printer':<10} {'first_page_ms':>14} {'pages_per_s':>12} {'cpu_ms_per_page':>16}   "
              f"({args.pages}-page job, medians of {args.rounds})")
        for kind, (first, rate, cpu) in figures.items():
            print(f"{kind:<10} {first:>14.1f} {rate:>12.1f} {cpu:>16.2f}")
        ours, theirs = figures["hostprint"], figures["pr3287"]
        print(f"hostprint/pr3287: first_page {ours[0] / theirs[0]:.2f}x (target <= 1.5), "
              f"pages_per_s {ours[1] / theirs[1]:.2f}x (target >= 0.5)")
    finally:
        for host, _ in hosts:
            host.terminate()
            host.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
