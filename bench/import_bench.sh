#!/bin/sh
# qz9-import's speed: 200 full 360 KB images against a loop that runs mdir once per image
# (the same images, in one run, its output to a file), the same with every image carrying
# one label (each a new disk of one series), then 4,000 small images: total time, the time
# per image of the first and the last 100, and peak memory.
#   bench/import_bench.sh [--full N] [--small N] [--json FILE]
# --json: the figures written there for bench/table.py (bench/run.sh) instead of a table.
set -eu
full=200
small=4000
json=
while [ $# -gt 0 ]; do
  case "$1" in
    --full) full=$2; shift 2 ;;
    --small) small=$2; shift 2 ;;
    --json) json=$2; shift 2 ;;
    *) echo "usage: $0 [--full N] [--small N] [--json FILE]" >&2; exit 2 ;;
  esac
done
. "$(dirname "$0")/import_setup.sh"
export MTOOLS_NO_VFAT=1

# Copies of one image, each with its own volume label (bench/label_copies.py); with "same",
# one label for all, each copy a different disk.
copies() { python3 "$root/bench/label_copies.py" "$@"; }


# A full 360 KB diskette: 111 files and its label, all 112 root entries in use.
mkfs.fat -C --invariant -n FULL "$work/full.img" 360 >/dev/null
mkdir "$work/files"
i=1
while [ $i -le 111 ]; do
  head -c $((i * 20)) /dev/zero > "$work/files/F$i.TXT"
  i=$((i + 1))
done
mcopy -i "$work/full.img" "$work/files"/* :: 
mkdir "$work/full" "$work/same"
copies "$work/full.img" "$work/full" "$full" FULL
copies "$work/full.img" "$work/same" "$full" FULL same

start=$(seconds)
for f in "$work/full"/*.img; do mdir -i "$f" :: > "$work/mdir.out"; done
mdir_time=$(since "$start")
catalogue "$work/cat-full"
start=$(seconds)
# Status 1 when the catalogue's limits refuse some: the time counts all the same.
(cd "$work/cat-full" && "$import" --no-descriptions ../full > "$work/full.out") || true
import_time=$(since "$start")
catalogue "$work/cat-same"
start=$(seconds)
(cd "$work/cat-same" && "$import" --no-descriptions ../same > "$work/same.out") || true
same_time=$(since "$start")

# Small diskettes: 160 KB, a label and two files.
mkfs.fat -C --invariant -n SMALL "$work/small.img" 160 >/dev/null
mcopy -i "$work/small.img" "$work/files/F1.TXT" "$work/files/F2.TXT" ::
mkdir "$work/small"
copies "$work/small.img" "$work/small" "$small" S
catalogue "$work/cat-small"
# Each image's line is stamped as it comes: the time per image of the first and the last 100.
(cd "$work/cat-small" && /usr/bin/time -v "$import" ../small 2> "$work/small.time" |
  python3 "$root/bench/stamp_lines.py" "$work/small.stamps" > "$work/small.out") || true
small_time=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/small.time")
small_rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/small.time")
start=$(seconds)
(cd "$work/cat-small" && "$import" ../small > "$work/again.out") || true
again_time=$(since "$start")

python3 - "$full" "$mdir_time" "$import_time" "$small" "$small_time" "$small_rss" "$again_time" \
  "$(tail -n 1 "$work/full.out")" "$(tail -n 1 "$work/small.out")" "$json" "$same_time" \
  "$(tail -n 1 "$work/same.out")" "$(python3 "$root/bench/stamp_lines.py" --per-image "$work/small.stamps")" <<'PY'
import json, sys
full, mdir_t, imp_t, small, small_t, rss, again, full_summary, small_summary, out, same_t, same_summary, per_image = sys.argv[1:]
per_image = json.loads(per_image)
first100, last100 = per_image["first100_s_per_image"], per_image["last100_s_per_image"]
if out:
    minutes, _, secs = small_t.rpartition(":")
    with open(out, "w") as f:
        json.dump({"full": int(full), "mdir_s": float(mdir_t), "import_s": float(imp_t), "small": int(small),
                   "same_s": float(same_t), "same_summary": same_summary, "first100_s_per_image": first100,
                   "last100_s_per_image": last100,
                   "small_s": float(minutes or 0) * 60 + float(secs), "small_again_s": float(again),
                   "small_peak_kb": int(rss), "full_summary": full_summary, "small_summary": small_summary}, f)
    sys.exit(0)
print("| measure | value | goal |")
print("|---|---|---|")
print("| %s full 360K images: mdir loop | %.2f s | |" % (full, float(mdir_t)))
print("| %s full 360K images: qz9-import | %.2f s | |" % (full, float(imp_t)))
print("| ratio import / mdir loop | %.2fx | within 2x |" % (float(imp_t) / float(mdir_t)))
print("| %s full images of one label: qz9-import | %.2f s (%.2fx the mdir loop) | within 2x |"
      % (full, float(same_t), float(same_t) / float(mdir_t)))
if first100 and last100:
    print("| %s small images: time per image, last 100 / first 100 | %.2f ms / %.2f ms | flat |"
          % (small, last100 * 1000, first100 * 1000))
print("| %s small images: qz9-import, first run | %s | |" % (small, small_t))
print("| %s small images: qz9-import, second run (all unchanged) | %.2f s | |" % (small, float(again)))
print("| %s small images: peak memory | %.1f MiB | under 64 MiB |" % (small, int(rss) / 1024))
print()
print("full:  " + full_summary)
print("small: " + small_summary)
PY
