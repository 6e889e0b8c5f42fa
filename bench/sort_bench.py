#!/usr/bin/env python3
"""bench/sort_run.sh's table: Sort and Print beside its peers in one run.

Writes a catalogue of 99,999 records (the records bench/sort_bench.cpp makes), then measures
  1. in process (qz9_bench BM_SortCsv99999): records taken, sorted by name, written as CSV,
     beside `LC_ALL=C sort` of the same 80-character lines (the record file without its line
     ends' CR, as a text file);
  2. the batch form's whole process, `qz9-sort --format csv > FILE`, beside `wc -l` of
     the record file (each writes to a file, never to /dev/null);
  3. the same batch form beside `LC_ALL=C sort` of the same lines, with the names in the
     record file sorted, reversed and in random order.
Each command's figure is the median of --runs runs. When the catalogue's index cannot hold
99,999 records, the process pair is measured on the largest catalogue it takes (9,999).
"""
import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import tempfile
import time

RECORDS = 99999
OUTPUT_FOLDER = tempfile.gettempdir()  # --scratch once given


def field(s, w):
    return (s + ' ' * w)[:w]


# The names' order in the record file: scrambled (a fixed stride through the names), sorted,
# reversed, or random (a shuffle with a fixed seed).
ORDERS = ('sorted', 'reversed', 'random')


def name_number(i, order, count):
    if order == 'sorted':
        return i
    if order == 'reversed':
        return count - 1 - i
    if order == 'random':
        return SHUFFLED[i]
    return i * 7919 % RECORDS


SHUFFLED = list(range(RECORDS))
random.Random(22).shuffle(SHUFFLED)


def record(i, order='scrambled', count=RECORDS):
    scrambled = name_number(i, order, count)
    ext = 'COM' if i % 3 == 0 else 'EXE' if i % 3 == 1 else 'TXT'
    size = '%5dK' % (1000 + i % 8000) if i % 97 == 0 else '%6d' % (i * 7 % 999999)
    return (field('F%07d.%s' % (scrambled, ext), 12) + field('D' + str(1000000 + i // 500)[1:], 8) +
            field('CAT%d' % (i % 7), 10) + field('description number %d' % i, 36) +
            '%02d/%02d/%02d' % (i % 12 + 1, i % 28 + 1, i % 100) + size)


def catalogue(folder, parameters, count, order='scrambled'):
    lines = [record(i, order, count) for i in range(count)]
    end = field('\\\x1a', 80)
    with open(os.path.join(folder, 'QZ9.dta'), 'wb') as f:
        f.write(''.join(l + '\r\n' for l in lines + [end]).encode('latin-1'))
    disks = []
    for first in range(0, count, 500):
        last = min(count, first + 500)
        disks.append('"%s Double-Sided 9-sect 100K free%5s%5s"\r\n' % (field(lines[first][12:20], 8), ' %d' % (first + 1),
                                                                       ' %d' % last))
    with open(os.path.join(folder, 'QZ9.dt2'), 'wb') as f:
        f.write(('%d\r\n%d\r\n' % (len(disks), count) + ''.join(disks) + '\x1a').encode('latin-1'))
    shutil.copy(parameters, os.path.join(folder, 'QZ9-PGM.DTA'))
    with open(os.path.join(folder, 'lines.txt'), 'wb') as f:
        f.write(''.join(l + '\n' for l in lines).encode('latin-1'))


def median_seconds(command, runs, **kwargs):
    times = []
    for _ in range(runs):
        started = time.perf_counter()
        with open(os.path.join(OUTPUT_FOLDER, 'output.txt'), 'wb') as out:
            result = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, **kwargs)
        times.append(time.perf_counter() - started)
        if result.returncode != 0:
            return None, result.stderr.decode(errors='replace').strip()
    return statistics.median(times), ''


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--program', required=True)
    parser.add_argument('--bench', required=True)
    parser.add_argument('--parameters', required=True)
    parser.add_argument('--scratch', required=True)
    parser.add_argument('--runs', type=int, default=11)
    parser.add_argument('--json', help='write the rows there (for bench/table.py) instead of printing them')
    args = parser.parse_args()
    global OUTPUT_FOLDER
    OUTPUT_FOLDER = args.scratch  # where the commands' output goes

    big = os.path.join(args.scratch, 'big')
    os.mkdir(big)
    catalogue(big, args.parameters, RECORDS)
    env = dict(os.environ, QZ9_SORT_BENCH_RECORDS=os.path.join(big, 'QZ9.dta'))
    out = os.path.join(args.scratch, 'bench.json')
    subprocess.run([args.bench, '--benchmark_filter=BM_SortCsv99999', '--benchmark_repetitions=%d' % args.runs,
                    '--benchmark_report_aggregates_only=true', '--benchmark_out=' + out,
                    '--benchmark_out_format=json'], env=env, capture_output=True)
    if not os.path.exists(out):
        raise SystemExit('qz9_bench failed')
    figures = json.load(open(out))['benchmarks']
    in_process = next(b for b in figures if b['aggregate_name'] == 'median')['real_time'] / 1000
    sort_peer, _ = median_seconds(['sort', os.path.join(big, 'lines.txt')], args.runs, env=dict(os.environ, LC_ALL='C'))

    rows = [('sort by name + CSV, %d records, in process' % RECORDS, in_process,
             'LC_ALL=C sort of the same lines', sort_peer, 'goal within 2x')]

    folder, count = big, RECORDS
    batch = ['--drive', 'C=' + folder, '--current', 'C', '--format', 'csv']
    whole, said = median_seconds([args.program] + batch, args.runs)
    note = ''
    if whole is None:
        note = 'qz9-sort refused %d records (%s); the process pair uses 9,999' % (RECORDS, said)
        folder, count = os.path.join(args.scratch, 'small'), 9999
        os.mkdir(folder)
        catalogue(folder, args.parameters, count)
        batch[1] = 'C=' + folder
        whole, said = median_seconds([args.program] + batch, args.runs)
        if whole is None:
            raise SystemExit('qz9-sort failed: ' + said)
    wc, _ = median_seconds(['wc', '-l', os.path.join(folder, 'QZ9.dta')], args.runs)
    rows.append(('qz9-sort --format csv, %d records, whole process' % count, whole, 'wc -l of the record file', wc,
                 'the floor of one read'))

    # The batch form beside `LC_ALL=C sort` of the same lines, for each order of the names.
    for order in ORDERS:
        ordered = os.path.join(args.scratch, order)
        os.mkdir(ordered)
        catalogue(ordered, args.parameters, count, order)
        command = [args.program, '--drive', 'C=' + ordered, '--current', 'C', '--format', 'csv']
        ours, said = median_seconds(command, args.runs)
        if ours is None:
            raise SystemExit('qz9-sort failed on the %s names: %s' % (order, said))
        peer, _ = median_seconds(['sort', os.path.join(ordered, 'lines.txt')], args.runs,
                                 env=dict(os.environ, LC_ALL='C'))
        rows.append(('qz9-sort --format csv, %d records, names %s, whole process' % (count, order), ours,
                     'LC_ALL=C sort of the same lines', peer, 'goal within 2x'))

    if args.json:
        with open(args.json, 'w') as f:
            json.dump({'rows': [dict(measure=n, seconds=t, peer=p_name, peer_seconds=p, goal=g)
                                for n, t, p_name, p, g in rows], 'note': note}, f)
        return
    print('%-52s %10s  %-34s %10s  %6s' % ('measure', 'time', 'peer', 'peer time', 'ratio'))
    for name, t, peer, p, goal in rows:
        print('%-52s %8.1f ms  %-34s %8.1f ms  %5.2fx  (%s)' % (name, t * 1000, peer, p * 1000, t / p, goal))
    if note:
        print('note: ' + note)


main()
