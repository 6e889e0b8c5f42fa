#!/bin/sh
# What is installed: `cmake --install` into a scratch prefix and the Debian package (cpack -G DEB)
# unpacked into a scratch root (dpkg-deb -x) each hold the five programs, their manual pages and
# the default parameter file; each program answers --version with the package's version, and
# in a new empty folder qz9-import reads a diskette image made by mkfs.fat and mtools with the
# installed default parameter file, which qz9-find and qz9-sort then read (CSV judged by python).
#
#   run.sh BUILD_DIR SOURCE_DIR      exit 77 (skipped) when dpkg-deb, mkfs.fat or mtools is missing
set -eu
build="$1"
source="$2"
for tool in dpkg-deb mkfs.fat mcopy cpack python3 readelf; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
scratch="$(mktemp -d)"
scratch="$(realpath "$scratch")"
trap 'rm -rf "$scratch"' EXIT
programs="qz9-read qz9-cat qz9-sort qz9-find qz9-import"
fail() { echo "FAILED: $*"; exit 1; }

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
(cd "$build" && cpack -G DEB -B "$scratch/package") > "$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack"; }
deb="$(ls "$scratch"/package/koravel_*.deb)"
dpkg-deb -x "$deb" "$scratch/root"
version="$(dpkg-deb -f "$deb" Version)"
depends="$(dpkg-deb -f "$deb" Depends)"
# The linked libraries (found by shlibdeps) and those loaded when first needed (named by hand).
for package in libncursesw6 libarchive13 libdsk4 libssl3 libsqlite3-0 unar; do
  printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$package\( \|$\)" || fail "the package does not depend on $package: $depends"
done

mkfs.fat -C -n HELLO "$scratch/hello.img" 360 > /dev/null
printf 'hello\r\n' > "$scratch/readme.txt"
mcopy -i "$scratch/hello.img" "$scratch/readme.txt" ::README.TXT

for prefix in "$scratch/prefix" "$scratch/root/usr"; do
  echo "--- $prefix"
  for program in $programs; do
    [ -x "$prefix/bin/$program" ] || fail "$prefix/bin/$program is not there"
    [ -f "$prefix/share/man/man1/$program.1" ] || fail "the manual page of $program is not there"
    out="$("$prefix/bin/$program" --version)" || fail "$program --version exits with $?"
    [ "$out" = "$program (KORAVEL) $version" ] || fail "$program --version says '$out'"
    # libarchive, libdsk, libcrypto and SQLite are loaded when an archive or a container is
    # read, a checksum taken or a collection file opened, never before main.
    needed="$(readelf -d "$prefix/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
    [ -n "$needed" ] || fail "readelf lists no library that $program needs"
    if printf '%s\n' "$needed" | grep -q '^lib\(archive\|dsk\|crypto\|sqlite3\)\.'; then fail "$program links $needed"; fi
  done
  cmp "$source/demo/QZ9-PGM.DTA" "$prefix/share/koravel/QZ9-PGM.DTA" || fail "the default parameter file differs"

  folder="$prefix.folder"
  mkdir "$folder"
  (cd "$folder" && "$prefix/bin/qz9-import" "$scratch/hello.img") > "$folder.out" 2> "$folder.err" \
    || fail "qz9-import exits with $?: $(cat "$folder.out" "$folder.err")"
  grep -q '^added HELLO ' "$folder.out" || fail "qz9-import says $(cat "$folder.out")"
  [ "$(grep -c "the default parameter file $prefix/share/koravel/QZ9-PGM.DTA is used" "$folder.err")" = 1 ] \
    || fail "qz9-import does not say once that it takes the default: $(cat "$folder.err")"
  [ ! -e "$folder/QZ9-PGM.DTA" ] || fail "the default parameter file was copied into the folder"
  (cd "$folder" && "$prefix/bin/qz9-find" --format csv 'readme*') > "$folder.csv" 2> /dev/null || fail "qz9-find exits with $?"
  (cd "$folder" && "$prefix/bin/qz9-sort" --format csv) > "$folder.sort.csv" 2> /dev/null || fail "qz9-sort exits with $?"
  python3 - "$folder.csv" "$folder.sort.csv" << 'PY' || fail "the CSV of qz9-find or qz9-sort is not the image's"
import csv, sys
found = list(csv.DictReader(open(sys.argv[1], newline='')))
assert [(r['name'], r['disk'], r['size']) for r in found] == [('README.TXT', 'HELLO', '7')], found
every = list(csv.DictReader(open(sys.argv[2], newline='')))
assert sorted((r['name'], r['kind']) for r in every) == [('HELLO', 'label'), ('README.TXT', 'file')], every
PY
done
echo "installed and packaged: $programs"
