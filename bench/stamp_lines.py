#!/usr/bin/env python3
# The time per image of an import's first and last 100 images, from its output lines.
#   program | bench/stamp_lines.py STAMPS > OUTPUT   copies the lines, each stamped as it comes
#                                                      (seconds since the start) into STAMPS
#   bench/stamp_lines.py --per-image STAMPS          prints the seconds per image of the first
#                                                      and the last 100 image lines (the summary
#                                                      line last left out) as JSON, null for
#                                                      fewer than 200 images
import json
import sys
import time

if sys.argv[1] == "--per-image":
    s = json.load(open(sys.argv[2]))[:-1]
    enough = len(s) >= 200
    json.dump({"first100_s_per_image": s[99] / 100 if enough else None,
               "last100_s_per_image": (s[-1] - s[-101]) / 100 if enough else None}, sys.stdout)
    sys.exit(0)
start, stamps = time.time(), []
for line in sys.stdin:
    stamps.append(time.time() - start)
    sys.stdout.write(line)
json.dump(stamps, open(sys.argv[1], "w"))
