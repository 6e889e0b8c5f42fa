#!/usr/bin/env bash
# The demo: installs the Debian packages the machine lacks, builds every program (release, into
# build/), lays out demo/work (drive C, holding the parameter file and, once made, the catalogue)
# and demo/images (sample diskettes), and starts the program on them. Drive A holds three diskettes (Ctrl-F4 changes them), drive B one.
#
#   demo/run.sh                 build and start; an earlier catalogue and images are kept
#   demo/run.sh --fresh         start over: new images, no catalogue
#   demo/run.sh --prepare DIR   only lay out DIR/work and DIR/images, and print the
#                               program's options, one a line (the end-to-end tests use it)
set -euo pipefail

demo="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$demo")"
base="$demo"
fresh=0
prepare=0

while [ $# -gt 0 ]; do
  case "$1" in
    --fresh) fresh=1 ;;
    --prepare) prepare=1; fresh=1; base="${2:?--prepare needs a folder}"; shift ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

# What the machine lacks is installed first (the tests' own --prepare runs on a machine that has it).
if [ "$prepare" = 0 ]; then
  "$root/tools/install-packages.sh"
fi

mkdir -p "$base"
base="$(cd "$base" && pwd)"
work="$base/work"
images="$base/images"

if [ "$fresh" = 1 ]; then
  rm -rf "$work" "$images"
fi
if [ ! -f "$work/QZ9-PGM.DTA" ]; then
  mkdir -p "$work"
  cp "$demo/QZ9-PGM.DTA" "$work/QZ9-PGM.DTA"
fi
if [ ! -d "$images" ]; then
  "$demo/make-images.sh" "$images"
fi

options=(
  --drive "A=$images/utils-360.img"
  --drive "A=$images/letters-160.img"
  --drive "A=$images/recipes-180.img"
  --drive "B=$images/archive-320.img"
  --current C
  --drive "C=$work"
)

if [ "$prepare" = 1 ]; then
  printf '%s\n' "${options[@]}"
  exit 0
fi

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release > /dev/null
# qz9-read and every companion program whose folder is there, side by side in build/.
targets=(qz9-read)
for program in cat sort find import; do
  if [ -f "$root/$program/CMakeLists.txt" ]; then targets+=("qz9-$program"); fi
done
cmake --build "$root/build" -j "$(nproc)" --target "${targets[@]}"
cd "$work"
exec "$root/build/qz9-read" "${options[@]}"
