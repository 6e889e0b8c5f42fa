#!/usr/bin/env python3
"""Reads a CSV file and a JSON lines file written by qz9-sort (by file name) back with
Python's own csv and json modules and checks them against the record file they came from.

    read_back.py CATALOG.csv CATALOG.jsonl RECORDS.dta RECORD_COUNT

Exit status 0 when every value reads back as the record file holds it, 1 otherwise (each
difference printed). Shares no code with the program or with make_goldens.py.
"""
import csv
import datetime
import io
import json
import sys


def fail(message):
    print(message)
    sys.exit(1)


def expected_rows(records, count):
    rows = []
    for n in range(count):
        r = records[n * 82:n * 82 + 80]
        disk = r[12:20]
        if disk in (b'////////', b'zzzzzzzz') or r[:2] == b'\\\x1a' or r[:1] == b'\x1a' or r == b' ' * 80:
            continue
        name, category, description, date, size = r[0:12], r[20:30], r[30:66], r[66:74], r[74:80]

        def text(b):
            return b.rstrip(b' ').decode('cp437')

        if name[8:9] == b'.':
            shown = text(name[:8]) + ('.' + text(name[9:]) if text(name[9:]) else '')
            kind = 'file'
        else:
            shown = text(name)
            kind = {b'Vol. Name ': 'label', b'Subdir.   ': 'dir'}.get(category, 'file')
        iso = None
        try:
            m, d, y = int(date[0:2]), int(date[3:5]), int(date[6:8])
            if date[2:3] == b'/' and date[5:6] == b'/':
                iso = datetime.date(1900 + y if y >= 80 else 2000 + y, m, d).isoformat()
        except ValueError:
            pass
        s = size.strip().decode('ascii')
        number = int(s) if s.isdigit() else (s if s else None)
        rows.append(((name, disk, n), {
            'name': shown, 'disk': text(disk), 'category': text(category), 'description': text(description),
            'date': iso, 'size': number, 'kind': kind}))
    return [row for _, row in sorted(rows, key=lambda kv: kv[0])]


def main():
    csv_path, jsonl_path, records_path, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    expected = expected_rows(open(records_path, 'rb').read(), count)

    raw = open(csv_path, 'rb').read()
    if raw.startswith(b'\xef\xbb\xbf'):
        fail('the CSV begins with a byte-order mark')
    if raw.replace(b'\r\n', b'').find(b'\n') != -1 or not raw.endswith(b'\r\n'):
        fail('a CSV line does not end in CR LF')
    table = list(csv.reader(io.StringIO(raw.decode('utf-8'), newline=''), strict=True))
    header = ['name', 'disk', 'category', 'description', 'date', 'size', 'kind']
    if table[0] != header:
        fail('CSV header %r' % table[0])
    if len(table) - 1 != len(expected):
        fail('CSV has %d rows, the record file %d entries' % (len(table) - 1, len(expected)))
    for i, (row, want) in enumerate(zip(table[1:], expected)):
        as_text = [want[k] if want[k] is not None else '' for k in header]
        as_text[5] = str(want['size']) if want['size'] is not None else ''
        if row != as_text:
            fail('CSV row %d: %r, expected %r' % (i + 1, row, as_text))

    lines = open(jsonl_path, 'rb').read()
    if b'\r' in lines or not lines.endswith(b'\n'):
        fail('the JSON lines are not ended by LF alone')
    objects = [json.loads(line) for line in lines.decode('utf-8').split('\n')[:-1]]
    if len(objects) != len(expected):
        fail('%d JSON lines, %d entries' % (len(objects), len(expected)))
    for i, (obj, want) in enumerate(zip(objects, expected)):
        if list(obj.keys()) != header or obj != want:
            fail('JSON line %d: %r, expected %r' % (i + 1, obj, want))
    print('read back: %d records' % len(expected))


main()
