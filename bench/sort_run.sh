#!/usr/bin/env bash
# Sort and Print's figures, each beside a peer in the same run: sorting and writing the CSV of
# a 99,999-record catalogue in process (qz9_bench) beside `LC_ALL=C sort` of the same
# 80-character lines, and the batch form's whole process (`qz9-sort --format csv`) beside
# `wc -l` of the record file, the floor of reading it once. Builds a release qz9-sort and
# qz9_bench into build-bench/.
#
#   bench/sort_run.sh [--runs N]      median of N runs of each command (default 11)
set -euo pipefail

bench="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$bench")"
build="$root/build-bench"
runs=11
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="${2:?--runs needs a value}"; shift ;;
    -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "sort_run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

quietly() {
  local log
  if ! log="$("$@" 2>&1)"; then
    printf '%s\n' "$log" >&2
    exit 1
  fi
}
quietly cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQZ9_BUILD_TESTS=OFF -DQZ9_E2E=OFF -DQZ9_BENCH=ON
quietly cmake --build "$build" -j 2 --target qz9-sort qz9_bench

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
echo "machine: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$bench/sort_bench.py" --program "$build/qz9-sort" --bench "$build/bench/qz9_bench" \
  --parameters "$root/demo/QZ9-PGM.DTA" --scratch "$scratch" --runs "$runs"
