#!/usr/bin/env bash
# Makes the demo's sample diskettes, one of each kind, into the folder given (default demo/images).
# Fixed dates, serial numbers and contents: the images are byte for byte the same each time.
set -euo pipefail

out="${1:-$(cd "$(dirname "$0")" && pwd)/images}"
mkdir -p "$out"
export TZ=UTC MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
export SOURCE_DATE_EPOCH=515592000   # 05-04-1986 12:00, the date of every file
stamp='1986-05-04 12:00:00'

staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT

# put IMAGE NAME TEXT: a small text file with DOS line ends.
put() {
  printf '%s\r\n' "$3" > "$staging/$2"
  touch -d "$stamp" "$staging/$2"
  mcopy -o -m -i "$1" "$staging/$2" "::$2"
}

# 360 KB, labelled UTILS, with a subdirectory.
img="$out/utils-360.img"
rm -f "$img"
mkfs.fat -C --invariant -n UTILS "$img" 360 > /dev/null
put "$img" README.TXT "Utilities disk. Read me first."
put "$img" EDIT.DOC "The line editor: commands and keys."
put "$img" SORT.DOC "Sorting text files by column."
put "$img" COPYALL.BAT "copy a:*.* b:"
mmd -i "$img" ::DOCS
put "$img" INSIDE.TXT "This file lives in DOCS; the catalogue lists DOCS but does not read it."
mmove -i "$img" ::INSIDE.TXT ::DOCS/INSIDE.TXT

# 160 KB, labelled LETTERS.
img="$out/letters-160.img"
rm -f "$img"
mformat -C -f 160 -N 19860504 -v LETTERS -i "$img" ::
put "$img" MOTHER.LTR "Dear Mother, the new computer works."
put "$img" BANK.LTR "Dear Sir, please find enclosed."
put "$img" CLUB.LTR "Minutes of the computer club, May 1986."

# 180 KB, no volume label.
img="$out/recipes-180.img"
rm -f "$img"
mformat -C -f 180 -N 19860505 -i "$img" ::
put "$img" BREAD.RCP "Flour, water, salt, yeast."
put "$img" SOUP.RCP "Onions, stock, time."

# 320 KB, labelled ARCHIVE, with more root entries (80) than a single-sided disk can hold.
img="$out/archive-320.img"
rm -f "$img"
mformat -C -f 320 -N 19860506 -v ARCHIVE -i "$img" ::
for i in $(seq -w 1 80); do
  printf 'Archived note number %s.\r\n' "$i" > "$staging/NOTE$i.TXT"
  touch -d "$stamp" "$staging/NOTE$i.TXT"
done
mcopy -o -m -i "$img" "$staging"/NOTE*.TXT ::

for img in "$out"/*.img; do
  fsck.fat -n "$img" > /dev/null
done
