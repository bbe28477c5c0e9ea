#!/usr/bin/env python3
"""A string built one character at a time, side by side with python3's same loop, in one run.

Runs BM_Vbs_Append (100,000 appends of one character: s = s & "x") and python3's
s = s + "x" over the same count, both pinned to one core, each the median of ROUNDS, and prints
both times and the ratio ours / python3's. Target: at most 3x. The times are CPU times, so that
other work on a shared core counts against neither.

usage: vbs_append_vs_python.py ORV_COM_BENCH [--cpu C] [--rounds N]
"""
import argparse
import json
import statistics
import subprocess
import sys

APPENDS = 100_000

PYTHON_LOOP = f"""
import time
def build():
    s = ""
    for i in range(1, {APPENDS} + 1):
        s = s + "x"
    return s
times = []
for _ in range({{rounds}}):
    start = time.process_time()
    assert len(build()) == {APPENDS}
    times.append(time.process_time() - start)
times.sort()
print(times[len(times) // 2] * 1000)
"""


def ours_ms(bench: str, cpu: str, rounds: int) -> float:
    out = subprocess.run(["taskset", "-c", cpu, bench, "--benchmark_filter=^BM_Vbs_Append$",
                          f"--benchmark_repetitions={rounds}", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    if not runs:
        sys.exit("BM_Vbs_Append did not run")
    return statistics.median(b["cpu_time"] for b in runs)  # its unit is ms


def python_ms(cpu: str, rounds: int) -> float:
    out = subprocess.run(["taskset", "-c", cpu, sys.executable, "-c", PYTHON_LOOP.replace("{rounds}", str(rounds))],
                         check=True, capture_output=True, text=True).stdout
    return float(out.strip())


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("bench")
    parser.add_argument("--cpu", default="7")
    parser.add_argument("--rounds", type=int, default=9)
    args = parser.parse_args()
    ours = ours_ms(args.bench, args.cpu, args.rounds)
    theirs = python_ms(args.cpu, args.rounds)
    print(f"{APPENDS} appends of one character, CPU time, medians of {args.rounds} on cpu {args.cpu}")
    print(f"BM_Vbs_Append {ours:8.2f} ms")
    print(f"python3       {theirs:8.2f} ms")
    print(f"ours/python3  {ours / theirs:8.2f}x (target <= 3)")


if __name__ == "__main__":
    main()
