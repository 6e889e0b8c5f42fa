#!/usr/bin/env python3
# Copies of one diskette image, each with its own volume label: the label entry's 11 bytes and
# the boot sector's copy rewritten to PREFIX and a 5-digit number. With "same", every copy is
# labelled PREFIX alone and the size of the first file is the copy's number (each a different
# disk of one series).
#   bench/label_copies.py TEMPLATE FOLDER COUNT PREFIX [same]
import sys
template, folder, count, prefix = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
same = len(sys.argv) > 5 and sys.argv[5] == "same"
data = bytearray(open(template, "rb").read())
bps = 512
reserved = data[14] | data[15] << 8
fats = data[16]
per_fat = data[22] | data[23] << 8
root = (reserved + fats * per_fat) * bps
entries = data[17] | data[18] << 8
label = next(root + 32 * i for i in range(entries) if data[root + 32 * i + 11] == 0x08)
first = next(root + 32 * i for i in range(entries)
             if data[root + 32 * i] not in (0, 0xE5) and not data[root + 32 * i + 11] & 0x18)
for n in range(1, count + 1):
    name = (prefix if same else "%s%05d" % (prefix, n)).ljust(11).encode()
    data[label:label + 11] = name
    data[43:54] = name  # the boot sector's copy
    if same:
        data[first + 28:first + 30] = bytes([n & 0xFF, n >> 8])
    open("%s/%s%05d.img" % (folder, prefix.lower(), n), "wb").write(data)
