#!/bin/sh
# Runs a browser test with the first python3 that has Selenium; status 77 (skipped) when none
# has it, or when chromium or chromedriver is missing.
script="$1"
shift
for python in python3 /usr/bin/python3; do
  if command -v "$python" > /dev/null 2>&1 && "$python" -c 'import selenium' 2> /dev/null; then
    exec "$python" "$script" "$@"
  fi
done
echo "skipped: no python3 with Selenium"
exit 77
