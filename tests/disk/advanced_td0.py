#!/usr/bin/env python3
"""Writes a Teledisk image with advanced compression from a plain one: the 12-byte header
with "td" and its CRC, then the rest packed by the LZHUF method (adaptive Huffman codes for
characters and match lengths, a fixed code for the upper 6 bits of match positions). Runs of
a repeated byte become matches of the byte before; everything else is a literal.

    advanced_td0.py PLAIN.TD0 OUT.TD0
"""
import sys

N_CHAR = 256 - 2 + 60
T = N_CHAR * 2 - 1
R = T - 1
MAX_FREQ = 0x8000

freq = [0] * (T + 1)
prnt = [0] * (T + N_CHAR)
son = [0] * T


def start():
    for i in range(N_CHAR):
        freq[i] = 1
        son[i] = i + T
        prnt[i + T] = i
    i, j = 0, N_CHAR
    while j <= R:
        freq[j] = freq[i] + freq[i + 1]
        son[j] = i
        prnt[i] = prnt[i + 1] = j
        i += 2
        j += 1
    freq[T] = 0xFFFF
    prnt[R] = 0


def reconst():
    j = 0
    for i in range(T):
        if son[i] >= T:
            freq[j] = (freq[i] + 1) // 2
            son[j] = son[i]
            j += 1
    i, j = 0, N_CHAR
    while j < T:
        f = freq[i] + freq[i + 1]
        k = j - 1
        while f < freq[k]:
            k -= 1
        k += 1
        freq[k + 1:j + 1] = freq[k:j]
        freq[k] = f
        son[k + 1:j + 1] = son[k:j]
        son[k] = i
        i += 2
        j += 1
    for i in range(T):
        k = son[i]
        if k >= T:
            prnt[k] = i
        else:
            prnt[k] = prnt[k + 1] = i


def update(c):
    if freq[R] == MAX_FREQ:
        reconst()
    c = prnt[c + T]
    while True:
        freq[c] += 1
        k = freq[c]
        l = c + 1
        if k > freq[l]:
            l += 1
            while k > freq[l]:
                l += 1
            l -= 1
            freq[c] = freq[l]
            freq[l] = k
            i = son[c]
            prnt[i] = l
            if i < T:
                prnt[i + 1] = l
            j = son[l]
            son[l] = i
            prnt[j] = c
            if j < T:
                prnt[j + 1] = c
            son[c] = j
            c = l
        c = prnt[c]
        if c == 0:
            break


bits = []


def put(length, code16):
    for b in range(length):
        bits.append((code16 >> (15 - b)) & 1)


def encode_char(c):
    code, length, k = 0, 0, prnt[c + T]
    while True:
        code >>= 1
        if k & 1:
            code += 0x8000
        length += 1
        k = prnt[k]
        if k == R:
            break
    put(length, code)
    update(c)


# Position codes: 1 value of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7, 16 of 8.
p_len, p_code = [], []
byte = 0
for length, count in zip(range(3, 9), (1, 3, 8, 12, 24, 16)):
    for _ in range(count):
        p_len.append(length)
        p_code.append(byte)
        byte += 256 >> length


def encode_position(p):
    put(p_len[p >> 6], p_code[p >> 6] << 8)
    put(6, (p & 0x3F) << 10)


def crc(data):
    c = 0
    for x in data:
        c ^= x << 8
        for _ in range(8):
            c = ((c << 1) ^ 0xA097) & 0xFFFF if c & 0x8000 else (c << 1) & 0xFFFF
    return c


def main():
    plain = open(sys.argv[1], 'rb').read()
    assert plain[:2] == b'TD'
    header = bytearray(plain[:12])
    header[0:2] = b'td'
    c = crc(header[:10])
    header[10], header[11] = c & 0xFF, c >> 8
    start()
    data = plain[12:]
    i = 0
    while i < len(data):
        run = 0
        while i > 0 and i + run < len(data) and data[i + run] == data[i - 1] and run < 60:
            run += 1
        if run >= 3:
            encode_char(run + 253)
            encode_position(0)
            i += run
        else:
            encode_char(data[i])
            i += 1
    while len(bits) % 8:
        bits.append(0)
    packed = bytes(int(''.join(map(str, bits[k:k + 8])), 2) for k in range(0, len(bits), 8))
    open(sys.argv[2], 'wb').write(bytes(header) + packed)


main()
