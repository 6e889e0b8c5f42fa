#!/bin/sh
# The deep import's speed and the collection file's size: N full 1.44 MB images, each a tree
# four folders deep and two zips (random bytes, so nothing compresses), imported once with
# qz9-import against a loop running `mdir -/ -a` and `sha256sum` on each of the same images,
# in one run; the time per image of the first and the last 100 (--images 2000 for the
# flatness over 2,000 images, about 3 GB of images; bench/run.sh runs the default 200); then
# the bytes the collection file takes a row.
# --json FILE writes the same measures as JSON (for bench/table.py) instead of the table.
#   bench/collection_bench.sh [--images N] [--json FILE]
set -eu
images=200
json=
while [ $# -gt 0 ]; do
  case "$1" in
    --images) images=$2; shift 2 ;;
    --json) json=$2; shift 2 ;;
    *) echo "usage: $0 [--images N] [--json FILE]" >&2; exit 2 ;;
  esac
done
. "$(dirname "$0")/import_setup.sh"

# The image copied (each copy with its own label): 12 files of 48 KB in four levels of
# folders, two zips of 5 such files, about 1.3 MB of the disk's 1.44 MB in use.
make_image() { # path label
  d="$work/parts"
  rm -rf "$d"
  mkdir -p "$d/z"
  for f in 1 2 3 4 5 6 7 8 9 10 11 12; do head -c 49152 /dev/urandom > "$d/F$f.DAT"; done
  for f in 1 2 3 4 5; do head -c 49152 /dev/urandom > "$d/z/M$f.DAT"; done
  (cd "$d/z" && zip -q -0 ../ONE.ZIP M1.DAT M2.DAT M3.DAT && zip -q ../TWO.ZIP M4.DAT M5.DAT)
  mkfs.fat -C -n "$2" "$1" 1440 >/dev/null
  mmd -i "$1" ::TOOLS ::TOOLS/BIN ::TOOLS/BIN/DEEP ::TOOLS/BIN/DEEP/ER ::DOCS
  mcopy -i "$1" "$d/F1.DAT" "$d/F2.DAT" "$d/F3.DAT" "$d/ONE.ZIP" ::
  mcopy -i "$1" "$d/F4.DAT" "$d/F5.DAT" ::TOOLS/
  mcopy -i "$1" "$d/F6.DAT" "$d/F7.DAT" "$d/TWO.ZIP" ::TOOLS/BIN/
  mcopy -i "$1" "$d/F8.DAT" "$d/F9.DAT" ::TOOLS/BIN/DEEP/
  mcopy -i "$1" "$d/F10.DAT" ::TOOLS/BIN/DEEP/ER/
  mcopy -i "$1" "$d/F11.DAT" "$d/F12.DAT" ::DOCS/
}

make_image "$work/deep.img" DEEP
mkdir "$work/images"
python3 "$root/bench/label_copies.py" "$work/deep.img" "$work/images" "$images" DEEP
# Read once before timing, so that both sides find the images in the page cache.
cat "$work/images"/*.img > /dev/null

start=$(seconds)
for f in "$work/images"/*.img; do mdir -/ -a -i "$f" :: > "$work/mdir.out"; sha256sum "$f" > "$work/sha256.out"; done
tools_time=$(since "$start")

catalogue "$work/cat"
start=$(seconds)
# Each image's line is stamped as it comes: the time per image of the first and the last 100.
(cd "$work/cat" && "$import" ../images | python3 "$root/bench/stamp_lines.py" "$work/import.stamps" > "$work/import.out") ||
  true
import_time=$(since "$start")

sqlite3 "$work/cat/QZ9.db" 'PRAGMA wal_checkpoint(TRUNCATE)' > /dev/null
rows=$(sqlite3 "$work/cat/QZ9.db" 'SELECT count(*) FROM files')
disks=$(sqlite3 "$work/cat/QZ9.db" 'SELECT count(*) FROM disks')
bytes=$(stat -c %s "$work/cat/QZ9.db")

python3 - "$images" "$tools_time" "$import_time" "$rows" "$disks" "$bytes" "$(tail -n 1 "$work/import.out")" "$json" \
  "$(python3 "$root/bench/stamp_lines.py" --per-image "$work/import.stamps")" <<'PY'
import json, sys
images, tools_t, imp_t, rows, disks, size, summary, out, per_image = sys.argv[1:]
tools_t, imp_t, rows, size = float(tools_t), float(imp_t), int(rows), int(size)
per_image = json.loads(per_image)
first100, last100 = per_image["first100_s_per_image"], per_image["last100_s_per_image"]
if out:
    with open(out, "w") as f:
        json.dump(dict({"images": int(images), "tools_s": tools_t, "import_s": imp_t, "rows": rows,
                        "disks": int(disks), "bytes": size, "summary": summary}, **per_image), f)
    sys.exit(0)
print("| measure | value | goal |")
print("|---|---|---|")
print("| %s full 1.44M images with trees and zips: mdir -/ -a + sha256sum loop | %.2f s | |" % (images, tools_t))
print("| %s full 1.44M images with trees and zips: qz9-import | %.2f s | |" % (images, imp_t))
print("| ratio import / tools loop | %.2fx | within 3x |" % (imp_t / tools_t))
if first100 and last100:
    print("| %s images: time per image, last 100 / first 100 | %.2f ms / %.2f ms (%.2fx) | flat |"
          % (images, last100 * 1000, first100 * 1000, last100 / first100))
print("| collection file: %d rows of %s disks, %d bytes | %.0f bytes a row | under 200 |"
      % (rows, disks, size, size / max(rows, 1)))
print()
print(summary)
PY
