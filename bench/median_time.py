#!/usr/bin/env python3
"""A whole process timed as hyperfine -N would: after a few warm-up runs, the median wall time of
--runs runs from the spawn to the exit, output to /dev/null; written as JSON in hyperfine's shape
({"results": [{"command", "median", "min", "max", "times"}]}).

    bench/median_time.py --runs 50 --warmup 5 --json OUT -- COMMAND [ARGS...]"""
import argparse
import json
import statistics
import subprocess
import sys
import time


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--runs", type=int, default=50)
    ap.add_argument("--warmup", type=int, default=5)
    ap.add_argument("--json", required=True)
    ap.add_argument("command", nargs=argparse.REMAINDER)
    o = ap.parse_args()
    command = o.command[1:] if o.command[:1] == ["--"] else o.command
    if not command:
        ap.error("no command")
    times = []
    for run in range(o.warmup + o.runs):
        started = time.perf_counter()
        status = subprocess.call(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - started
        if status != 0:
            sys.exit(f"median_time: {' '.join(command)} ended with status {status}")
        if run >= o.warmup:
            times.append(elapsed)
    with open(o.json, "w") as f:
        json.dump({"results": [{"command": " ".join(command), "median": statistics.median(times), "min": min(times),
                                "max": max(times), "times": times}]}, f)


if __name__ == "__main__":
    main()
