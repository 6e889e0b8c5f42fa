#!/bin/bash
# tools/install-packages.sh against a table of machines, each made of stand-ins on a PATH of
# their own: dpkg-query answers from a list of installed packages, apt-get, sudo and id record
# what they were asked. A machine with everything runs no apt at all; a missing package is
# installed through apt-get as root, through sudo otherwise, and named in one line when
# neither can.
#
#   install_packages_test.sh SOURCE_DIR
set -u
source_dir="$1"
script="$source_dir/tools/install-packages.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAILED ($case_name): $*"; failures=$((failures + 1)); }

# name | uid | sudo there | packages left out of the installed list | status | apt calls | stderr has
cases=(
  "everything installed|0|no||0||"
  "root, two missing|0|no|jq tmux|0|apt-get -q -y update;apt-get -q -y install --no-install-recommends jq tmux|installing jq tmux"
  "a user with sudo|1000|yes|jq|0|sudo apt-get -q -y update;sudo apt-get -q -y install --no-install-recommends jq|installing jq"
  "a user without sudo|1000|no|jq sqlite3|1||missing Debian packages (run as root: apt-get install sqlite3 jq)"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r case_name uid sudo_there left_out status calls says <<< "$entry"
  bin="$scratch/$RANDOM$RANDOM"
  mkdir -p "$bin"
  for tool in bash sed cat grep dirname; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
  log="$bin.calls"
  : > "$log"
  "$script" --list | grep -vxF -f <(printf '%s\n' $left_out) > "$bin.installed"
  printf '#!/bin/bash\necho %s\n' "$uid" > "$bin/id"
  # dpkg-query -W -f=FORMAT PACKAGE: "installed" for the packages of the list.
  printf '#!/bin/bash\ngrep -qxF "$3" %q && printf installed\n' "$bin.installed" > "$bin/dpkg-query"
  printf '#!/bin/bash\n[ "${DEBIAN_FRONTEND:-}" = noninteractive ] || echo "no DEBIAN_FRONTEND" >> %q\necho "apt-get $*" >> %q\n' \
    "$log" "$log" > "$bin/apt-get"
  printf '#!/bin/bash\nexport "$1"; shift; exec "$@"\n' > "$bin/env"
  if [ "$sudo_there" = yes ]; then
    printf '#!/bin/bash\necho sudo >> %q\nexec "$@"\n' "$log" > "$bin/sudo"
  fi
  chmod +x "$bin"/*
  err="$bin.err"
  PATH="$bin" "$script" > /dev/null 2> "$err"
  got=$?
  [ "$got" = "$status" ] || fail "exit status $got, not $status: $(cat "$err")"
  # The calls, each sudo joined to the call it ran.
  recorded="$(sed -e '/^sudo$/{N;s/\n/ /}' "$log" | paste -sd ';' -)"
  [ "$recorded" = "$calls" ] || fail "apt calls '$recorded', not '$calls'"
  if [ -n "$says" ]; then
    grep -qF "$says" "$err" || fail "standard error lacks '$says': $(cat "$err")"
    [ "$status" = 0 ] || [ "$(wc -l < "$err")" = 1 ] || fail "more than one line: $(cat "$err")"
  else
    [ ! -s "$err" ] || fail "standard error: $(cat "$err")"
  fi
done
[ "$failures" = 0 ] && echo "install-packages.sh: ${#cases[@]} machines as expected"
[ "$failures" = 0 ]
