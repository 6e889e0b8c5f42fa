#!/usr/bin/env bash
# The performance figures: builds a release qz9-read and qz9_bench into build-bench/, makes a
# full 360 KB diskette (a label and 111 files: 112 root entries) with mkfs.fat and mtools, and
# prints one table: the real program in pseudo-terminals (bench/pty_bench.py), the core in
# process (qz9_bench, Google Benchmark) and mdir on the same diskette (hyperfine).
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
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

for tool in cmake hyperfine mdir mcopy mkfs.fat fsck.fat python3; do
  command -v "$tool" > /dev/null || { echo "run.sh: $tool is not installed" >&2; exit 1; }
done

quietly() {
  local log
  if ! log="$("$@" 2>&1)"; then
    printf '%s\n' "$log" >&2
    exit 1
  fi
}
quietly cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQZ9_BUILD_TESTS=OFF -DQZ9_E2E=OFF -DQZ9_BENCH=ON
quietly cmake --build "$build" -j "$(nproc)" --target qz9-read qz9-find qz9_bench

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export TZ=UTC MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1

# The full diskette: label BENCH112 and 111 files of 1 to 3000 bytes with fixed dates.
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

QZ9_BENCH_IMAGE="$image" "$build/bench/qz9_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$scratch/core.json" --benchmark_out_format=json > "$scratch/core.txt" 2>&1 ||
  { cat "$scratch/core.txt" >&2; exit 1; }
quietly hyperfine -N --warmup 5 --runs 50 --style none --export-json "$scratch/mdir.json" "mdir -i $image ::"

cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
echo "machine: ${cpu:-unknown CPU}, $(nproc) CPUs, Linux $(uname -r), load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$bench/pty_bench.py" "$build/qz9-read" --image "$image" --disk-name BENCH112 \
  --parameters "$root/demo/QZ9-PGM.DTA" --google-benchmark-json "$scratch/core.json" \
  --mdir-json "$scratch/mdir.json" "${extra[@]}"
