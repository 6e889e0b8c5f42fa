# What the import benchmarks share, read by them with `.` after their options: the release
# build of qz9-import ($import), a scratch folder removed at the end ($work), the source tree
# ($root), and the helpers below.
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQZ9_BUILD_TESTS=OFF -DQZ9_E2E=OFF -DQZ9_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target qz9-import >/dev/null
import="$build/qz9-import"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

# A folder for a new catalogue, with the shipped parameter file.
catalogue() { mkdir -p "$1"; cp "$root/demo/QZ9-PGM.DTA" "$1/"; }
# The clock in seconds, and the seconds since such a reading.
seconds() { python3 -c "import time; print(time.time())"; }
since() { python3 -c "import time; print(time.time() - $1)"; }
