#!/usr/bin/env bash
# Runs the real qz9-read in a pseudo-terminal on the demo's parameter file and diskettes and
# measures the terminal layer: CPU while idle at the menu, bytes written for one typed
# character at a field and for a switch of the visible page.
#
#   bench/terminal-bench.sh [QZ9-READ] [--idle SECONDS] [--term TERM]
#
# Without a program path it builds a release qz9-read into build-bench/.
set -euo pipefail

bench="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$bench")"
program=""
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --idle|--term) extra+=("$1" "$2"); shift ;;
    -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) program="$(realpath "$1")" ;;
  esac
  shift
done

if [ -z "$program" ]; then
  cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DQZ9_BUILD_TESTS=OFF -DQZ9_WERROR=OFF > /dev/null
  if ! log="$(cmake --build "$root/build-bench" -j "$(nproc)" --target qz9-read 2>&1)"; then
    printf '%s\n' "$log" >&2
    exit 1
  fi
  program="$root/build-bench/qz9-read"
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mapfile -t options < <("$root/demo/run.sh" --prepare "$scratch")

python3 "$bench/pty_bench.py" "$program" --cwd "$scratch/work" "${extra[@]}" -- "${options[@]}"
