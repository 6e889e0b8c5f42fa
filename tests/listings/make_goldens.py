#!/usr/bin/env python3
"""Writes the listing goldens under tests/golden from the formats' own descriptions.

Run by hand when a golden is added; the tests never run it. It shares no code with the
program: the list file's seven kinds of line and the printer's two-column listing are
spelt out here from their column tables.
"""
import os

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'golden')
CRLF = '\r\n'


def pad(s, w):
    return (s + ' ' * w)[:w]


def write(name, text):
    with open(os.path.join(GOLDEN, name), 'wb') as f:
        f.write(text.encode('latin-1'))


# --- List files: 81-byte records of 79 characters and CR LF --------------------------------
def record(text):
    return pad(text, 79) + CRLF


def disk_line(text38):
    assert len(text38) == 38
    return record('DISK:  ' + text38 + '   ' + '12-22-1986' + '   ' + '10:30:00')


HEAD = (record(' FILE NAME     SIZE     DATE     CATEGORY             DESCRIPTION') +
        record('------------  ------- --------  ----------  -----------------------------------'))


def entry_line(name, size, date, category, description):
    # columns 1-14 name, 15-22 size, 23-32 date, 33-44 category, 45-79 description
    line = pad(pad(name, 12), 14) + pad(pad(size, 6), 8) + pad(pad(date, 8), 10) + \
        pad(pad(category, 10), 12) + pad(description, 36)[:35]
    assert len(line) == 79
    return record(line)


DESC36 = 'Explore the Great Underground Empire'
assert len(DESC36) == 36
GAMES_TEXT = pad('GAMES', 8) + ' Double-Sided 9-sect' + ' 354K free'
GAMES_LABEL = 'Games collection, spring 1986'
# (name, size, date, category, description)
BASICA = ('BASICA  .COM', ' 26112', '06/01/84', '', '')
CHESS = ('CHESS   .EXE', ' 51234', '11/30/85', 'BOARD', 'Chess against the computer')
PACMAN = ('PACMAN  .COM', '123456', '01/02/86', 'ARCADE', 'Maze game')
ROGUE = ('ROGUE   .EXE', ' 80000', '03/15/86', 'ADVENTURE', 'Dungeon crawl')
ZORK = ('ZORK    .COM', ' 77312', '09/09/85', 'ADVENTURE', DESC36)

games_head = record('=' * 79) + disk_line(GAMES_TEXT) + record(pad(GAMES_LABEL, 36)) + record('=' * 79) + HEAD
write('list_label_by_name.lst',
      games_head + ''.join(entry_line(*e) for e in [BASICA, CHESS, PACMAN, ROGUE, ZORK]))
# by category ("          " < "ADVENTURE " < "ARCADE    " < "BOARD     "), then by name
write('list_label_by_category.lst',
      games_head + ''.join(entry_line(*e) for e in [BASICA, ROGUE, ZORK, PACMAN, CHESS]))

UTILS_TEXT = pad('UTILS', 8) + ' Single-Sided 8-sect' + '  12K free'
EDLIN = ('EDLIN   .COM', '  2392', '03/08/83', 'EDITOR', 'Line editor')
DEBUG = ('DEBUG   .COM', '  6049', '03/08/83', 'TOOLS', 'Debugger')
ASM = ('ASSEMBLE.COM', ' 15360', '10/20/83', 'TOOLS', 'Macro assembler')
write('list_no_label_by_name.lst',
      record('=' * 79) + disk_line(UTILS_TEXT) + record('=' * 79) + HEAD +
      ''.join(entry_line(*e) for e in [ASM, DEBUG, EDLIN]))
EMPTY_TEXT = pad('EMPTY', 8) + ' Single-Sided 9-sect' + ' 179K free'
write('list_empty.lst', record('=' * 79) + disk_line(EMPTY_TEXT) + record('=' * 79) + HEAD)

# --- Printer streams: codes, then the two-column listing ending lines in CR LF -------------
CODES = '\x0f' + '\x1b0'  # entry 7 CHR$(15), entry 10 CHR$(27) "0"


def cell(name, description):
    return pad(name, 12) + ' ' + pad(description, 36)[:28]


files5 = [('BASICA  .COM', ''), ('CHESS   .EXE', 'Chess against the computer'),
          ('PACMAN  .COM', 'Maze game'), ('ROGUE   .EXE', 'Dungeon crawl'),
          ('ZORK    .COM', 'Adventure in the great underground empire')]
out = CODES + GAMES_TEXT + CRLF + pad(GAMES_LABEL, 36) + CRLF + '=' * 38 + CRLF
out += cell(*files5[0]) + ' ' + cell(*files5[3]) + CRLF  # rows 2 and 5
out += cell(*files5[1]) + ' ' + cell(*files5[4]) + CRLF  # rows 3 and 6
out += cell(*files5[2]) + ' ' + CRLF                     # row 4 alone
write('print_volume_and_5.prn', out)

files4 = [('ASSEMBLE.COM', 'Macro assembler'), ('DEBUG   .COM', 'Debugger'),
          ('EDLIN   .COM', 'Line editor'), ('LINK    .EXE', 'Linker for object modules of all kinds')]
out = CODES + UTILS_TEXT + CRLF + '=' * 38 + CRLF
out += cell(*files4[0]) + ' ' + cell(*files4[2]) + CRLF  # rows 1 and 3
out += cell(*files4[1]) + ' ' + cell(*files4[3]) + CRLF  # rows 2 and 4
write('print_4.prn', out)
