#!/usr/bin/env bash
# Installs the Debian packages of packages.txt that this machine lacks: through apt-get when run
# as root, through sudo where it exists; otherwise one line names the missing packages and the
# script fails. A machine that has them all runs no apt at all.
#
#   tools/install-packages.sh            install what is missing
#   tools/install-packages.sh --list     print the whole list, one a line
#   tools/install-packages.sh --missing  print what is missing, one a line (nothing installed)
set -euo pipefail

list="$(cd "$(dirname "$0")/.." && pwd)/packages.txt"
mapfile -t packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$list")

case "${1:-}" in
  --list) printf '%s\n' "${packages[@]}"; exit 0 ;;
  ''|--missing) ;;
  *) echo "install-packages.sh: unknown option $1" >&2; exit 2 ;;
esac

if ! command -v dpkg-query > /dev/null; then
  echo "install-packages.sh: not a Debian system (no dpkg-query); these must be installed: ${packages[*]}" >&2
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2> /dev/null || true)"
  [ "$status" = installed ] || missing+=("$package")
done

if [ "${1:-}" = --missing ]; then
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" != 0 ]; then
  if command -v sudo > /dev/null; then
    as_root=(sudo)
  else
    echo "install-packages.sh: missing Debian packages (run as root: apt-get install ${missing[*]})" >&2
    exit 1
  fi
fi

echo "install-packages.sh: installing ${missing[*]}" >&2
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -y)
"${apt[@]}" update > /dev/null
"${apt[@]}" install --no-install-recommends "${missing[@]}" > /dev/null
