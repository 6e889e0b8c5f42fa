#!/usr/bin/env bash
# Build and run every test: installs the Debian packages the machine lacks
# (tools/install-packages.sh), builds into build-test and runs the whole suite (unit tests, host
# tests and the end-to-end terminal suite). Arguments are passed to ctest (e.g. -L e2e).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-packages.sh"
jobs="$(nproc)"
cmake -S "$root" -B "$root/build-test"
cmake --build "$root/build-test" -j "$jobs"
ctest --test-dir "$root/build-test" -j "$jobs" --output-on-failure "$@"
