#!/usr/bin/env bash
# Every benchmark of every program in one run, printed as one table: each measure beside the
# peer measured in the same run (mdir, pread, glob, grep -c, wc -l, LC_ALL=C sort, a pass over
# memory), the ratio and the goal where there is one. Builds the release programs and
# qz9_bench (QZ9_BENCH) into build-bench/, makes a full 360 KB diskette with mkfs.fat and
# mcopy (bench/diskette_bench.cpp makes its own, with dsktrans too), then runs qz9_bench
# (Google Benchmark, in process), mdir (bench/median_time.py), the programs in
# pseudo-terminals (bench/pty_bench.py), the imports (bench/import_bench.sh) and Sort and
# Print beside sort and wc (bench/sort_bench.py), the deep import (bench/collection_bench.sh);
# bench/table.py prints the table.
#
#   bench/run.sh [--runs N] [--idle SECONDS] [--term TERM]
#
# --runs: pty runs of each measure, their median shown (default 10); --idle: the idle
# measure's length (default 10); --term: the terminal type (default xterm-256color).
set -euo pipefail

bench="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$bench")"
build="$root/build-bench"
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs|--idle|--term) extra+=("$1" "${2:?$1 needs a value}"); shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

for tool in cmake mdir mcopy mkfs.fat fsck.fat dsktrans python3 sort wc grep; do
  command -v "$tool" > /dev/null || { echo "run.sh: $tool is not installed" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "run.sh: /usr/bin/time is not installed" >&2; exit 1; }

quietly() {
  local log
  if ! log="$("$@" 2>&1)"; then
    printf '%s\n' "$log" >&2
    exit 1
  fi
}
step() { echo "run.sh: $*" >&2; }

step "building into $build"
launcher=()
if command -v ccache > /dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
quietly cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQZ9_BUILD_TESTS=OFF -DQZ9_E2E=OFF -DQZ9_BENCH=ON \
  "${launcher[@]}"
quietly cmake --build "$build" -j 2 --target qz9-read qz9-cat qz9-sort qz9-find qz9-import qz9_bench

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export TZ=UTC MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1

# The full diskette: label BENCH112 and 111 files of 1 to 3000 bytes with fixed dates (all 112
# root entries in use).
image="$scratch/full-360.img"
mkdir "$scratch/files"
extensions=(TXT COM EXE BAS DOC DAT)
for i in $(seq 1 111); do
  name="$(printf 'FILE%03d.%s' "$i" "${extensions[$((i % 6))]}")"
  head -c $((i * 97 % 3000 + 1)) /dev/zero | tr '\0' 'x' > "$scratch/files/$name"
  touch -d "$(printf '1987-%02d-%02d 10:%02d:00' $((i % 12 + 1)) $((i % 28 + 1)) $((i % 60)))" "$scratch/files/$name"
done
quietly mkfs.fat -C --invariant -n BENCH112 "$image" 360
quietly mcopy -m -i "$image" "$scratch"/files/* ::
quietly fsck.fat -n "$image"
files="$(mdir -i "$image" :: | grep -c '^FILE')"
[ "$files" = 111 ] || { echo "run.sh: the diskette holds $files files, not 111" >&2; exit 1; }
# A changer of 1,000 images for drive A: links to the one diskette (images are opened when read).
mkdir "$scratch/changer"
for i in $(seq 1 1000); do ln "$image" "$scratch/changer/DISK$i.IMG"; done

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
step "qz9_bench (Google Benchmark, 5 repetitions of each)"
QZ9_BENCH_IMAGE="$image" "$build/bench/qz9_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$scratch/core.json" --benchmark_out_format=json > "$scratch/core.txt" 2>&1 ||
  { cat "$scratch/core.txt" >&2; exit 1; }
if grep -q 'error_occurred' "$scratch/core.json"; then
  grep -B3 -A1 '"error_message"' "$scratch/core.json" >&2
  echo "run.sh: a benchmark failed" >&2
  exit 1
fi
step "mdir (median of 50 runs)"
quietly python3 "$bench/median_time.py" --runs 50 --warmup 5 --json "$scratch/mdir.json" -- mdir -i "$image" ::
step "the programs in pseudo-terminals"
python3 "$bench/pty_bench.py" "$build/qz9-read" --image "$image" --disk-name BENCH112 \
  --parameters "$root/demo/QZ9-PGM.DTA" --changer "$scratch/changer/DISK*.IMG" --changer-images 1000 \
  --json "$scratch/pty.json" "${extra[@]}"
step "qz9-import beside mdir"
quietly "$bench/import_bench.sh" --json "$scratch/import.json"
step "the deep import of 200 images beside mdir -/ -a and sha256sum"
quietly "$bench/collection_bench.sh" --json "$scratch/collection.json"
step "qz9-sort beside sort and wc"
mkdir "$scratch/sort"
quietly python3 "$bench/sort_bench.py" --program "$build/qz9-sort" --bench "$build/bench/qz9_bench" \
  --parameters "$root/demo/QZ9-PGM.DTA" --scratch "$scratch/sort" --json "$scratch/sort.json"

cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
echo "machine: ${cpu:-unknown CPU}, $(nproc) CPUs, Linux $(uname -r), shared and loaded: load average" \
  "$load_before at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end"
python3 "$bench/table.py" --core "$scratch/core.json" --mdir "$scratch/mdir.json" --pty "$scratch/pty.json" \
  --import-json "$scratch/import.json" --sort "$scratch/sort.json" --collection "$scratch/collection.json"
