#!/usr/bin/env python3
"""Writes the Sort and Print goldens under tests/golden from the formats' own descriptions.

Run by hand when a golden is added; the tests never run it. It shares no code with the
program: the catalogue below is spelt out record by record, and the CSV, the JSON lines, the
text report, the printer bytes and the record-file copy are built here from their rules.

The catalogue holds commas, quotes, leading blanks, PC characters, a deleted record, a
'zzzzzzzz' record, labels, a subdirectory, invalid dates, a size kept in K, and the end
marker, the code-26 record and stale records that a purge leaves behind.
"""
import datetime
import json
import os

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'golden')
CRLF = b'\r\n'
DATE = '12-22-1986'  # the test clock


def pad(s, w):
    return (s + b' ' * w)[:w]


def rjust(s, w):
    return (b' ' * w + s)[-w:]


def record(name, disk, category, description, date, size):
    r = pad(name, 12) + pad(disk, 8) + pad(category, 10) + pad(description, 36) + pad(date, 8) + rjust(size, 6)
    assert len(r) == 80
    return r + CRLF


DELETED = b'/' * 80 + CRLF
END_MARKER = b'\\\x1a' + b' ' * 78 + CRLF
PURGE_END = b'\x1a' + b' ' * 79 + CRLF

# Records 1 to 11 (recordCount), as the catalogue stores them.
RECORDS = [
    record(b'UTILS', b'UTILS', b'Vol. Name ', b'Utilities, 1987', b'03/14/87', b''),
    record(b'COMMAND .COM', b'UTILS', b'', b'The "shell", v3.3', b'03/14/87', b' 25307'),
    record(b'README  .TXT', b'UTILS', b'DOCS', b'  Read me first', b'02/31/87', b'   123'),
    DELETED,
    record(b'DATA', b'UTILS', b'Subdir.', b'', b'06/01/88', b''),
    record(b'GAMES', b'GAMES', b'Vol. Name ', b'Games: "best" of 1986', b'', b''),
    record(b'COMMAND .COM', b'GAMES', b'', b'Copy for the caf\x82 \x9c5', b'03/14/87', b' 25307'),
    record(b'ZORK    .COM', b'zzzzzzzz', b'', b'Marked deleted by hand', b'09/09/85', b' 77312'),
    record(b'BIG     .DAT', b'GAMES', b'DATA', b'Image \xb0\xb1\xb2 \xe0\xe1 \xab', b'12/31/99', b' 1424K'),
    record(b'NOEXT   .   ', b'GAMES', b'', b'', b'13/01/90', b'     0'),
    record(b'AUTOEXEC.BAT', b'GAMES', b'BOOT', b'echo off, path', b'01/01/00', b'    42'),
]
RECORD_COUNT = len(RECORDS)
# What lies past the end: the marker, the purge's code-26 record and two stale entries.
LEFTOVERS = [
    END_MARKER,
    PURGE_END,
    record(b'OLDFILE .TXT', b'GAMES', b'', b'left from before the purge', b'01/01/85', b'   999'),
    record(b'STALE   .EXE', b'OLD', b'', b'', b'01/01/85', b'  1000'),
]


def index_line(name, first, last):
    text = pad(name, 8) + b' Double-Sided 9-sect' + b' 100K free' + rjust(b' %d' % first, 5) + rjust(b' %d' % last, 5)
    assert len(text) == 48
    return b'"' + text + b'"' + CRLF


INDEX = b'2' + CRLF + b'%d' % RECORD_COUNT + CRLF + index_line(b'UTILS', 1, 5) + index_line(b'GAMES', 6, 11) + b'\x1a'


# --- What each record is ------------------------------------------------------------------
class Entry:
    def __init__(self, number, raw):
        self.number = number
        self.raw = raw[:80]
        self.name = raw[0:12]
        self.disk = raw[12:20]
        self.category = raw[20:30]
        self.description = raw[30:66]
        self.date = raw[66:74]
        self.size = raw[74:80]


def is_entry(e):
    if e.disk in (b'////////', b'zzzzzzzz'):
        return False
    if e.raw[0:2] == b'\\\x1a' or e.raw[0:1] == b'\x1a' or e.raw == b' ' * 80:
        return False
    return True


def kind(e):
    if e.name[8:9] == b'.':
        return 'file'
    if e.category == b'Vol. Name ':
        return 'label'
    if e.category == b'Subdir.   ':
        return 'dir'
    return 'file'


def text(b):
    return b.rstrip(b' ').decode('cp437')


def csv_name(e):
    if e.name[8:9] == b'.':
        base = text(e.name[0:8])
        ext = text(e.name[9:12])
        return base + '.' + ext if ext else base
    return text(e.name)


def iso_date(e):
    d = e.date
    if len(d) != 8 or d[2:3] != b'/' or d[5:6] != b'/':
        return ''
    try:
        m, day, yy = int(d[0:2]), int(d[3:5]), int(d[6:8])
        year = 1900 + yy if yy >= 80 else 2000 + yy
        return datetime.date(year, m, day).isoformat()
    except ValueError:
        return ''


def size_text(e):
    s = e.size.strip(b' ').decode('ascii')
    return str(int(s)) if s.isdigit() else s


def size_bytes(e):
    s = e.size.strip(b' ').decode('ascii')
    if s.endswith('K') and s[:-1].isdigit():
        return int(s[:-1]) * 1024
    return int(s) if s.isdigit() else 0


def columns(e):
    return [csv_name(e), text(e.disk), text(e.category), text(e.description), iso_date(e), size_text(e), kind(e)]


def csv_field(s):
    if any(c in s for c in ',"\r\n') or s.startswith(' ') or s.endswith(' '):
        return '"' + s.replace('"', '""') + '"'
    return s


ENTRIES = [Entry(i + 1, r) for i, r in enumerate(RECORDS)]
KEPT = [e for e in ENTRIES if is_entry(e)]
BY_NAME = sorted(KEPT, key=lambda e: (e.name, e.disk, e.number))
BY_DISK = sorted(KEPT, key=lambda e: (e.disk, 0 if kind(e) == 'label' else 1, e.name, e.number))


def write(name, data):
    with open(os.path.join(GOLDEN, name), 'wb') as f:
        f.write(data)


# --- The catalogue itself -----------------------------------------------------------------
write('sort_fixture.dta', b''.join(RECORDS + LEFTOVERS))
write('sort_fixture.dt2', INDEX)

# --- CSV, by file name --------------------------------------------------------------------
csv = 'name,disk,category,description,date,size,kind\r\n'
for e in BY_NAME:
    csv += ','.join(csv_field(c) for c in columns(e)) + '\r\n'
write('sort_by_name.csv', csv.encode('utf-8'))

# --- JSON lines, by file name -------------------------------------------------------------
jsonl = ''
for e in BY_NAME:
    c = columns(e)
    s = e.size.strip(b' ').decode('ascii')
    size = None if s == '' else (int(s) if s.isdigit() else s)
    obj = {'name': c[0], 'disk': c[1], 'category': c[2], 'description': c[3],
           'date': c[4] or None, 'size': size, 'kind': c[6]}
    jsonl += json.dumps(obj, ensure_ascii=False, separators=(',', ':')) + '\n'
write('sort_by_name.jsonl', jsonl.encode('utf-8'))

# --- The text report, by disk -------------------------------------------------------------
def report_line(e):
    return e.name + b' ' + e.disk + b' ' + e.category + b' ' + e.description + b' ' + e.date + b' ' + e.size


title_left = b'KORAVEL FILE CATALOG  by disk, all disks, all categories'
title_right = DATE.encode() + b'  Page 1'
heading = [
    title_left + b' ' * (85 - len(title_left) - len(title_right)) + title_right,
    pad(b'File name', 12) + b' ' + pad(b'Disk', 8) + b' ' + pad(b'Category', 10) + b' ' +
    pad(b'Description', 36) + b' ' + pad(b'Date', 8) + b' ' + b'  Size',
    b'=' * 85,
]
body = []
for disk in [b'GAMES   ', b'UTILS   ']:
    lines = [e for e in BY_DISK if e.disk == disk]
    body += [report_line(e) for e in lines]
    body.append(b' ' * 13 + disk.rstrip(b' ') + b': %d files, %d bytes' % (len(lines), sum(size_bytes(e) for e in lines)))
body.append(b'')
body.append(b'%d files, %d bytes on 2 disks' % (len(KEPT), sum(size_bytes(e) for e in KEPT)))
assert all(len(l) == 85 for l in heading)
report = b''.join(l + CRLF for l in heading + body)
write('sort_by_disk.txt', report)

# On standard output: the same lines as UTF-8 (the screen's characters), ended by LF.
write('sort_by_disk.utf8.txt', b''.join(l.decode('cp437').encode('utf-8') + b'\n' for l in heading + body))

# --- The same report on the printer -------------------------------------------------------
# Entries 7 (CHR$(15)) and 10 (CHR$(27) "0") first, entries 9 (CHR$(27) "P") and 11
# (CHR$(27) "2") at the end.
write('sort_by_disk.prn', b'\x0f' + b'\x1b0' + report + b'\x1bP' + b'\x1b2')

# --- The record-file copy -----------------------------------------------------------------
write('sort_records_copy.dta', b''.join(RECORDS) + END_MARKER)
