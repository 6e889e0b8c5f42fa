#!/usr/bin/env python3
"""Writes archives in the old methods no archiver on this machine makes, from the published
descriptions of the formats (PKWARE's APPNOTE for ZIP, the Zoo and ARC/PAK headers), so that
tests can hand them to lsar/unar and to the deep reader.

    old_archives.py sample KIND SIZE SEED OUT       text, letters or binary bytes to pack
    old_archives.py zip METHOD OUT FILE...           METHOD: shrink, shrinkpk (strings kept
                                                     across partial clears), reduce1..reduce4,
                                                     implode8k3 (8K window, literal tree),
                                                     implode4k2 (4K window, raw literals)
    old_archives.py zoo METHOD OUT FILE...           METHOD: stored, lzw
    old_archives.py arc METHOD OUT FILE...           ARC's headers, as PAK has them too;
                                                     METHOD: stored (2), packed (3, RLE90),
                                                     squeezed (4, RLE90 then Huffman),
                                                     crushed (10, PAK's LZW), distilled (11,
                                                     PAK's LZ77 and Huffman)

Each member is named by its file's base name and dated 1993-05-17 10:20:30. Every encoder
writes a valid stream of its method; none tries hard to compress.
"""
import heapq
import os
import random
import struct
import sys
import zlib

STAMP_DATE = ((1993 - 1980) << 9) | (5 << 5) | 17
STAMP_TIME = (10 << 11) | (20 << 5) | (30 // 2)


class Bits:
    """A bit stream written least significant bit first, as every method here reads it."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, value, width):
        self.acc |= (value & ((1 << width) - 1)) << self.count
        self.count += width
        while self.count >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.count -= 8

    def put_code_high_first(self, code, width):
        """A prefix code's bits, its most significant bit first (Implode's trees)."""
        for i in range(width - 1, -1, -1):
            self.put((code >> i) & 1, 1)

    def finish(self):
        if self.count:
            self.out.append(self.acc & 0xFF)
            self.acc = self.count = 0
        return bytes(self.out)


def crc16(data):
    """ARC's and Zoo's CRC-16 (polynomial 0xA001 reflected, start 0)."""
    c = 0
    for x in data:
        c ^= x
        for _ in range(8):
            c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
    return c


def matches(data, min_len, max_len, max_dist, overlap=True):
    """Greedy LZ77 parse by hash chains: a list of ('lit', byte) and ('copy', dist, len)."""
    heads = {}
    chain = [0] * len(data)
    out = []
    i = 0
    n = len(data)

    def insert(pos):
        if pos + 3 <= n:
            key = data[pos:pos + 3]
            chain[pos] = heads.get(key, -1)
            heads[key] = pos

    while i < n:
        best_len, best_dist = 0, 0
        if i + 3 <= n:
            cand = heads.get(data[i:i + 3], -1)
            tries = 32
            while cand >= 0 and i - cand <= max_dist and tries:
                limit = min(max_len, n - i) if overlap else min(max_len, n - i, i - cand)
                length = 0
                while length < limit and data[cand + length] == data[i + length]:
                    length += 1
                if length > best_len:
                    best_len, best_dist = length, i - cand
                cand = chain[cand]
                tries -= 1
        if best_len >= min_len:
            out.append(('copy', best_dist, best_len))
            for k in range(best_len):
                insert(i + k)
            i += best_len
        else:
            out.append(('lit', data[i]))
            insert(i)
            i += 1
    return out


# ---- ZIP method 1, Shrink --------------------------------------------------------------
# LZW over 9- to 13-bit codes, LSB first. Code 256 escapes: 256,1 widens the codes by one
# bit; 256,2 is the partial clear, which frees every string that is no other string's prefix
# (new strings then take the lowest free codes). The decoder adds one string per code after
# the first: the previous code's string and the first byte of this one.
#
# unar 1.10 (one of the readers the tests judge by) performs the partial clear as a full one.
# So by default the encoder codes only single bytes after its first clear, which either
# reading unpacks alike; keep=True goes on with the strings that survive the clear, as PKZIP
# does, which only readers that clear partially (unzip, 7-Zip) unpack. Either way it keeps the
# true table, and the code sent just before a clear is a single byte, so that no string
# defined after the clear has a prefix the clear freed.

def shrink(data, keep=False):
    bits = Bits()
    width = 9
    table = {}            # (prefix code, byte) -> code: the strings the encoder may use
    parents = {}          # the decoder's dynamic codes: code -> its prefix code
    free = list(range(257, 8192))  # the decoder's free codes, lowest first (a heap)
    started = False       # the decoder has had its first code
    cleared = False
    previous = None
    i = 0
    while i < len(data):
        # The longest string known from here; a single byte where the clear is due next.
        code, length = data[i], 1
        if (keep or not cleared) and not (started and len(free) == 1):
            while i + length < len(data) and (code, data[i + length]) in table:
                code = table[(code, data[i + length])]
                length += 1
        while code >= (1 << width):
            bits.put(256, width)
            bits.put(1, width)
            width += 1
        bits.put(code, width)
        if started:
            parents[heapq.heappop(free)] = previous
        started = True
        previous = code
        i += length
        if not free:
            # The next code needs a free one: the partial clear.
            bits.put(256, width)
            bits.put(2, width)
            prefixes = set(parents.values())
            for c in [c for c in parents if c not in prefixes]:
                del parents[c]
            table = {key: c for key, c in table.items() if c in parents} if keep else {}
            free = [c for c in range(257, 8192) if c not in parents]
            heapq.heapify(free)
            cleared = True
        elif i < len(data) and (keep or not cleared):
            # The string the decoder defines when the next code comes.
            table[(code, data[i])] = free[0]
    return bits.finish()


# ---- ZIP methods 2 to 5, Reduce ------------------------------------------------------
# Two layers. The first turns copies into DLE (0x90) sequences: 0x90 0 is a literal 0x90;
# 0x90 V [extra length] W copies (V's low 8-F bits, plus the extra byte when they are all
# ones) + 3 bytes from (V's high F bits * 256 + W + 1) back, F being the factor 1-4. The
# second codes each byte of that by the follower set of the byte before it (the first one
# follows a 0): 256 sets are written first, for bytes 255 down to 0, each a 6-bit count and
# its bytes; then a byte in its predecessor's set is a 0 bit and its index, any other a 1 bit
# and the byte (just the byte where the set is empty).

def reduce(data, factor):
    length_bits = 8 - factor
    length_mask = (1 << length_bits) - 1
    max_len = length_mask + 255 + 3
    max_dist = ((1 << factor) - 1) * 256 + 256
    stream = bytearray()

    def literal(b):
        stream.append(b)
        if b == 0x90:
            stream.append(0)

    at = 0
    for item in matches(data, 3, max_len, max_dist, overlap=False):
        if item[0] == 'lit':
            literal(item[1])
            at += 1
            continue
        _, dist, length = item
        v = min(length - 3, length_mask) | (((dist - 1) >> 8) << length_bits)
        if v == 0:
            # 0x90 0 would be a literal 0x90: such a copy (3 bytes, under 257 back) goes as bytes.
            for b in data[at:at + length]:
                literal(b)
        else:
            stream += bytes([0x90, v])
            if length - 3 >= length_mask:
                stream.append(length - 3 - length_mask)
            stream.append((dist - 1) & 0xFF)
        at += length
    return follower_code(bytes(stream))


def follower_code(stream):
    counts = [[0] * 256 for _ in range(256)]
    prev = 0
    for b in stream:
        counts[prev][b] += 1
        prev = b
    index_bits = lambda n: 0 if n == 0 else max(1, (n - 1).bit_length())
    sets = []
    for p in range(256):
        ranked = sorted((b for b in range(256) if counts[p][b]), key=lambda b: (-counts[p][b], b))
        best, best_cost = [], sum(counts[p]) * 8
        for n in range(1, min(32, len(ranked)) + 1):
            inside = sum(counts[p][b] for b in ranked[:n])
            cost = n * 8 + inside * (1 + index_bits(n)) + (sum(counts[p]) - inside) * 9
            if cost < best_cost:
                best, best_cost = ranked[:n], cost
        sets.append(best)
    bits = Bits()
    for p in range(255, -1, -1):
        bits.put(len(sets[p]), 6)
        for b in sets[p]:
            bits.put(b, 8)
    prev = 0
    for b in stream:
        s = sets[prev]
        if not s:
            bits.put(b, 8)
        elif b in s:
            bits.put(0, 1)
            bits.put(s.index(b), index_bits(len(s)))
        else:
            bits.put(1, 1)
            bits.put(b, 8)
        prev = b
    return bits.finish()


# ---- ZIP method 6, Implode -----------------------------------------------------------
# An LZ77 stream with Shannon-Fano trees. The trees come first, each as a byte (the number of
# bytes that follow, less one) and bytes whose high nibble is a run of symbols less one and
# low nibble their code length less one: the literal tree (256 symbols, when flag bit 2 says
# there are 3 trees), the length tree and the distance tree (64 each). A code of the trees is
# the canonical one of its lengths with every bit inverted, sent most significant bit first.
# Then each item: 1 and a literal (by the literal tree, or 8 bits), or 0, the distance less
# one's low 7 bits (8K window, flag bit 1) or 6 bits (4K), its high 6 bits by the distance
# tree, and the length less 3 (2 without a literal tree) by the length tree, 8 more bits
# added when that is 63.

def code_lengths(freqs, limit=16):
    """Huffman code lengths of every symbol (each counted at least once), at most limit."""
    freqs = [f + 1 for f in freqs]
    while True:
        heap = [(f, i, (i,)) for i, f in enumerate(freqs)]
        heapq.heapify(heap)
        lengths = [0] * len(freqs)
        serial = len(freqs)
        while len(heap) > 1:
            f1, _, s1 = heapq.heappop(heap)
            f2, _, s2 = heapq.heappop(heap)
            for s in s1 + s2:
                lengths[s] += 1
            heapq.heappush(heap, (f1 + f2, serial, s1 + s2))
            serial += 1
        if max(lengths) <= limit:
            return lengths
        freqs = [(f + 1) // 2 for f in freqs]


def inverted_codes(lengths):
    """The codes the reader derives from the lengths: canonical, then every bit inverted."""
    codes = [0] * len(lengths)
    code = 0
    for length in range(1, 17):
        for sym, l in enumerate(lengths):
            if l == length:
                codes[sym] = code ^ ((1 << length) - 1)
                code += 1
        code <<= 1
    return codes


def tree_bytes(lengths):
    runs = []
    for l in lengths:
        if runs and runs[-1][0] == l and runs[-1][1] < 16:
            runs[-1][1] += 1
        else:
            runs.append([l, 1])
    return bytes([len(runs) - 1] + [((n - 1) << 4) | (l - 1) for l, n in runs])


def implode(data, large_window, literal_tree):
    low_bits = 7 if large_window else 6
    min_len = 3 if literal_tree else 2
    items = matches(data, min_len, min_len + 63 + 255, (64 << low_bits) - 1)
    lit_f, len_f, dist_f = [0] * 256, [0] * 64, [0] * 64
    for item in items:
        if item[0] == 'lit':
            lit_f[item[1]] += 1
        else:
            len_f[min(item[2] - min_len, 63)] += 1
            dist_f[(item[1] - 1) >> low_bits] += 1
    trees = []
    if literal_tree:
        trees.append(code_lengths(lit_f))
    trees += [code_lengths(len_f), code_lengths(dist_f)]
    head = b''.join(tree_bytes(t) for t in trees)
    codes = [inverted_codes(t) for t in trees]
    if literal_tree:
        lit_l, len_l, dist_l = trees
        lit_c, len_c, dist_c = codes
    else:
        len_l, dist_l = trees
        len_c, dist_c = codes
    bits = Bits()
    for item in items:
        if item[0] == 'lit':
            bits.put(1, 1)
            if literal_tree:
                bits.put_code_high_first(lit_c[item[1]], lit_l[item[1]])
            else:
                bits.put(item[1], 8)
            continue
        _, dist, length = item
        bits.put(0, 1)
        bits.put(dist - 1, low_bits)
        high = (dist - 1) >> low_bits
        bits.put_code_high_first(dist_c[high], dist_l[high])
        code = min(length - min_len, 63)
        bits.put_code_high_first(len_c[code], len_l[code])
        if code == 63:
            bits.put(length - min_len - 63, 8)
    # Nothing after the last code: PKZIP's readers check that the stream ends there.
    return head + bits.finish()


ZIP_METHODS = {
    'shrink': (1, 0, shrink),
    'shrinkpk': (1, 0, lambda d: shrink(d, keep=True)),
    'reduce1': (2, 0, lambda d: reduce(d, 1)),
    'reduce2': (3, 0, lambda d: reduce(d, 2)),
    'reduce3': (4, 0, lambda d: reduce(d, 3)),
    'reduce4': (5, 0, lambda d: reduce(d, 4)),
    'implode8k3': (6, 0x6, lambda d: implode(d, True, True)),
    'implode4k2': (6, 0x0, lambda d: implode(d, False, False)),
}


def write_zip(method, out, files):
    number, flags, encode = ZIP_METHODS[method]
    body, central = bytearray(), bytearray()
    for path in files:
        data = open(path, 'rb').read()
        name = os.path.basename(path).encode('ascii')
        packed = encode(data)
        crc = zlib.crc32(data) & 0xFFFFFFFF
        fields = struct.pack('<HHHHHIII', 10, flags, number, STAMP_TIME, STAMP_DATE, crc, len(packed), len(data))
        central += b'PK\x01\x02' + struct.pack('<H', 10) + fields + struct.pack('<HHHHHII', len(name), 0, 0, 0, 0, 0x20, len(body)) + name
        body += b'PK\x03\x04' + fields + struct.pack('<HH', len(name), 0) + name + packed
    end = b'PK\x05\x06' + struct.pack('<HHHHIIH', 0, 0, len(files), len(files), len(central), len(body), 0)
    open(out, 'wb').write(bytes(body + central + end))


# ---- Zoo ------------------------------------------------------------------------------
# A 34-byte archive header (text, tag 0xFDC4A7DC, where the first entry is and its
# negation, version 1.0), then for each member a 51-byte directory entry (tag, type 1,
# method, where the next entry and the data are, DOS date and time, CRC-16, sizes, version,
# deleted, structure, comment, 8.3 name) and its data; an entry whose next is 0 ends it.
# Method 1 is LZW: 9- to 13-bit codes LSB first, 256 clears, 257 ends, strings from 258; the
# decoder adds a string per code after the first since the last clear, and widens its codes
# when the next free code reaches a power of two.

ZOO_TAG = 0xFDC4A7DC


def zoo_lzw(data):
    bits = Bits()
    state = {'width': 9, 'next': 258, 'started': False}

    def emit(code):
        bits.put(code, state['width'])
        if code == 256:
            state.update(width=9, next=258, started=False)
            return
        if state['started'] and state['next'] < 8192:
            state['next'] += 1
            if state['next'] < 8192 and state['next'] & (state['next'] - 1) == 0:
                state['width'] += 1
        state['started'] = True

    emit(256)
    table = {}
    if data:
        w = data[0]
        for c in data[1:]:
            if (w, c) in table:
                w = table[(w, c)]
                continue
            emit(w)
            nxt = len(table) + 258
            if nxt < 8192:
                table[(w, c)] = nxt
            else:
                # The table is full: start again from single bytes.
                emit(256)
                table = {}
            w = c
        emit(w)
    emit(257)
    return bits.finish()


def write_zoo(method, out, files):
    number, encode = {'stored': (0, bytes), 'lzw': (1, zoo_lzw)}[method]
    header = b'ZOO 1.00 Archive.\x1a'.ljust(20, b'\0') + struct.pack('<III', ZOO_TAG, 34, (-34) & 0xFFFFFFFF) + bytes([1, 0])
    out_bytes = bytearray(header)
    for path in files:
        data = open(path, 'rb').read()
        packed = encode(data)
        name = os.path.basename(path).encode('ascii').ljust(13, b'\0')
        at = len(out_bytes)
        data_at = at + 51
        entry = struct.pack('<IBBIIHHHIIBBBBIH', ZOO_TAG, 1, number, data_at + len(packed), data_at, STAMP_DATE, STAMP_TIME,
                            crc16(data), len(data), len(packed), 1, 0, 0, 0, 0, 0) + name
        out_bytes += entry + packed
    out_bytes += struct.pack('<IBBIIHHHIIBBBBIH', ZOO_TAG, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0) + b'\0' * 13
    open(out, 'wb').write(bytes(out_bytes))


# ---- ARC and PAK ----------------------------------------------------------------------
# Each member: 0x1A, the method, a 13-byte name, the packed size, DOS date and time, CRC-16
# of the plain bytes, the plain size, the data; 0x1A 0 ends the archive. Method 2 stores;
# method 3 packs runs: a byte then 0x90 N is that byte N times in all, 0x90 0 a plain 0x90.
# Method 4 squeezes the packed bytes: a 16-bit count of tree nodes, each node two 16-bit
# children (a node's number, or -1 - a leaf's value, 256 ending the data), node 0 the root;
# then each value's path from the root, 0 to the first child, LSB first, and 256 last.

def rle90(data):
    out = bytearray()
    i = 0
    while i < len(data):
        b = data[i]
        run = 1
        while i + run < len(data) and data[i + run] == b and run < 255:
            run += 1
        if b == 0x90:
            out += b'\x90\x00'
            i += 1
        elif run >= 4:
            out += bytes([b, 0x90, run])
            i += run
        else:
            out.append(b)
            i += 1
    return bytes(out)


def squeeze(data):
    symbols = list(rle90(data)) + [256]
    freqs = [0] * 257
    for v in symbols:
        freqs[v] += 1
    while True:
        # Huffman's tree of the values present: leaves are ('leaf', value).
        heap = [(f, v, ('leaf', v)) for v, f in enumerate(freqs) if f]
        heapq.heapify(heap)
        serial = 257
        if len(heap) == 1:
            heap = [(heap[0][0], 0, ('node', heap[0][2], heap[0][2]))]
        while len(heap) > 1:
            f1, _, a = heapq.heappop(heap)
            f2, _, b = heapq.heappop(heap)
            heapq.heappush(heap, (f1 + f2, serial, ('node', a, b)))
            serial += 1
        root = heap[0][2]
        # Number the nodes from the root, breadth first, and find every value's path.
        nodes, paths, queue = [], {}, [(root, '')]
        while queue:
            node, path = queue.pop(0)
            nodes.append(node)
            for bit, child in (('0', node[1]), ('1', node[2])):
                if child[0] == 'leaf':
                    paths[child[1]] = path + bit
                else:
                    queue.append((child, path + bit))
        if max(len(p) for p in paths.values()) <= 16:
            break
        freqs = [(f + 1) // 2 if f else 0 for f in freqs]
    index = {id(n): i for i, n in enumerate(nodes)}
    out = bytearray(struct.pack('<H', len(nodes)))
    for node in nodes:
        for child in node[1:]:
            out += struct.pack('<h', -1 - child[1] if child[0] == 'leaf' else index[id(child)])
    bits = Bits()
    for v in symbols:
        for bit in paths[v]:
            bits.put(int(bit), 1)
    return bytes(out) + bits.finish()


# PAK's method 10, Crush: the packed bytes (as method 3) coded by LZW whose decoder also keeps
# the last 500 codes: while fewer than 375 of them were strings, a code is a bit (0 a literal,
# 1 a string) and 8 bits for a literal or the string's number less 256 in the current width;
# otherwise every code is the current width, literals with their bits inverted. The width
# starts at 1 and grows by one, at most once a code, when the strings defined reach the next
# bump: 2 to the width, less 256 without the bit. 256 ends the data. The table holds 8192
# strings; this encoder stays below that (a reader then reuses the least used ones).

def crush(data):
    data = rle90(data)
    bits = Bits()
    width, bump, literal_bit = 1, 2, True
    ring, ring_at, recent = [False] * 500, 0, 0
    count = 257            # the decoder's next string number
    usable, pending = {}, None   # the strings the encoder may use; the one defined next
    started = False

    def fits(code):
        if literal_bit:
            return code < 256 or code - 256 < (1 << width)
        return code < (1 << width)

    def put(code):
        nonlocal width, bump, literal_bit, ring_at, recent, count, started
        assert fits(code)
        if literal_bit:
            if code < 256:
                bits.put(0, 1)
                bits.put(code, 8)
            else:
                bits.put(1, 1)
                bits.put(code - 256, width)
        else:
            bits.put(code ^ 0xFF if code < 256 else code, width)
        if code == 256:
            return
        # The decoder's state after this code, step by step as it keeps it.
        recent -= ring[ring_at]
        ring[ring_at] = code >= 256
        recent += ring[ring_at]
        ring_at = (ring_at + 1) % 500
        if (recent < 375) != literal_bit:
            literal_bit = recent < 375
            bump = (1 << width) - (0 if literal_bit else 256)
        if started:
            count += 1
            assert count < 8192, 'too much for one Crush table'
        started = True
        if count - 257 >= bump:
            width += 1
            bump = (1 << width) - (0 if literal_bit else 256)

    i = 0
    while i < len(data):
        # The longest known string from here whose number fits the width (a byte always does).
        code, length = data[i], 1
        best = (code, 1)
        while i + length < len(data) and (code, data[i + length]) in usable:
            code = usable[(code, data[i + length])]
            length += 1
            if fits(code):
                best = (code, length)
        code, length = best
        put(code)
        if pending:
            # Defined by the decoder as it read this code.
            usable[pending[0]] = pending[1]
        i += length
        # The string it defines with the next code, and its number then.
        pending = ((code, data[i]), count) if i < len(data) else None
    put(256)
    return bits.finish()


# PAK's method 11, Distill: LZ77 over an 8K window with one Huffman code for literals (0-255),
# the end (256) and copy lengths (257 on, 3 bytes on), and a fixed code for the distance's
# high 6 bits, after which come as many low bits as the output so far needs (0 below 4 bytes,
# 7 from 4036 on). The Huffman tree comes first: a 16-bit count of its slots, the width of a
# slot, and the slots, each internal node two of them (its 0 and 1 children: a slot's number,
# or the count plus the symbol for a leaf), the root in the last two.
DISTILL_DISTANCE_LENGTHS = [3, 4, 4, 4] + [5] * 8 + [6] * 12 + [7] * 24 + [8] * 16
DISTILL_DISTANCE_CODES = [
    0x00, 0x02, 0x04, 0x0c, 0x01, 0x06, 0x0a, 0x0e, 0x11, 0x16, 0x1a, 0x1e, 0x05, 0x09, 0x0d, 0x15,
    0x19, 0x1d, 0x25, 0x29, 0x2d, 0x35, 0x39, 0x3d, 0x03, 0x07, 0x0b, 0x13, 0x17, 0x1b, 0x23, 0x27,
    0x2b, 0x33, 0x37, 0x3b, 0x43, 0x47, 0x4b, 0x53, 0x57, 0x5b, 0x63, 0x67, 0x6b, 0x73, 0x77, 0x7b,
    0x0f, 0x1f, 0x2f, 0x3f, 0x4f, 0x5f, 0x6f, 0x7f, 0x8f, 0x9f, 0xaf, 0xbf, 0xcf, 0xdf, 0xef, 0xff]


def distill_low_bits(pos):
    for bits, start in ((7, 0x1000), (6, 0x800), (5, 0x400), (4, 0x200), (3, 0x100), (2, 0x80), (1, 0x40)):
        if pos >= start - 0x3c:
            return bits
    return 0


def distill(data):
    items = matches(data, 3, 60, 8192)
    freqs = {256: 1}
    for item in items:
        sym = item[1] if item[0] == 'lit' else 257 + item[2] - 3
        freqs[sym] = freqs.get(sym, 0) + 1
    while True:
        heap = [(f, sym, ('leaf', sym)) for sym, f in freqs.items()]
        heapq.heapify(heap)
        if len(heap) == 1:
            heap = [(1, 0, ('node', heap[0][2], heap[0][2]))]
        serial = 1000
        while len(heap) > 1:
            f1, _, a = heapq.heappop(heap)
            f2, _, b = heapq.heappop(heap)
            heapq.heappush(heap, (f1 + f2, serial, ('node', a, b)))
            serial += 1
        # Internal nodes children first, so that the root's pair comes last.
        order, paths = [], {}

        def walk(node, path):
            for bit, child in (('0', node[1]), ('1', node[2])):
                if child[0] == 'leaf':
                    paths[child[1]] = path + bit
                else:
                    walk(child, path + bit)
            order.append(node)

        walk(heap[0][2], '')
        if max(len(p) for p in paths.values()) <= 16:
            break
        freqs = {sym: (f + 1) // 2 for sym, f in freqs.items()}
    count = 2 * len(order)
    slot = {id(node): 2 * i for i, node in enumerate(order)}
    width = (count + max(freqs)).bit_length()
    bits = Bits()
    for node in order:
        for child in node[1:]:
            bits.put(count + child[1] if child[0] == 'leaf' else slot[id(child)], width)

    def put_symbol(sym):
        for bit in paths[sym]:
            bits.put(int(bit), 1)

    pos = 0
    for item in items:
        if item[0] == 'lit':
            put_symbol(item[1])
            pos += 1
            continue
        _, dist, length = item
        put_symbol(257 + length - 3)
        low = distill_low_bits(pos)
        high = (dist - 1) >> low
        bits.put(DISTILL_DISTANCE_CODES[high], DISTILL_DISTANCE_LENGTHS[high])
        bits.put(dist - 1, low)
        pos += length
    put_symbol(256)
    return struct.pack('<HB', count, width) + bits.finish()


def write_arc(method, out, files):
    number, encode = {'stored': (2, bytes), 'packed': (3, rle90), 'squeezed': (4, squeeze), 'crushed': (10, crush),
                      'distilled': (11, distill)}[method]
    out_bytes = bytearray()
    for path in files:
        data = open(path, 'rb').read()
        packed = encode(data)
        name = os.path.basename(path).encode('ascii').ljust(13, b'\0')
        out_bytes += bytes([0x1A, number]) + name + struct.pack('<IHHHI', len(packed), STAMP_DATE, STAMP_TIME, crc16(data), len(data)) + packed
    out_bytes += b'\x1a\x00'
    open(out, 'wb').write(bytes(out_bytes))


# ---- Sample bytes ----------------------------------------------------------------------

WORDS = ('the of disk file menu print copy list help read write index record label drive '
         'folder shareware utility version archive member sector cluster bytes free').split()


def sample(kind, size, seed):
    rnd = random.Random(seed)
    out = bytearray()
    if kind == 'letters':
        # Three letters and line ends: what ARC squeezes rather than crunches.
        return bytes(rnd.choice(b'abc\n') for _ in range(size))
    if kind == 'text':
        while len(out) < size:
            line = ' '.join(rnd.choice(WORDS) for _ in range(rnd.randint(3, 12)))
            out += (line[0].upper() + line[1:] + '.\r\n').encode('ascii')
    else:
        # Runs, repeats of earlier pieces, 0x90 bytes and noise.
        while len(out) < size:
            pick = rnd.random()
            if pick < 0.2:
                out += bytes([rnd.choice((0, 0x90, 0xFF, rnd.randrange(256)))]) * rnd.randint(2, 300)
            elif pick < 0.5 and len(out) > 16:
                at = rnd.randrange(len(out) - 8)
                out += out[at:at + rnd.randint(3, 200)]
            else:
                out += bytes(rnd.randrange(256) for _ in range(rnd.randint(1, 64)))
    return bytes(out[:size])


def main(argv):
    if len(argv) == 5 and argv[0] == 'sample':
        open(argv[4], 'wb').write(sample(argv[1], int(argv[2]), int(argv[3])))
        return 0
    writers = {'zip': write_zip, 'zoo': write_zoo, 'arc': write_arc}
    if len(argv) >= 4 and argv[0] in writers:
        writers[argv[0]](argv[1], argv[2], argv[3:])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
