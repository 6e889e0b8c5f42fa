#!/usr/bin/env python3
"""The HTML page of qz9-sort in headless Chromium, with no network.

    sort_html_page_test.py --program QZ9-SORT --parameters QZ9-PGM.DTA --cases QUERY_CASES.TSV [--large N]

A small catalogue (descriptions holding <script>, &, quotes and PC characters): the page
opens from a file:// address, the search box filters the rows and says "n of N files",
a heading sorts the rows and a second click reverses them, and nothing stored runs as
script. The shared table of query cases (tests/find/query_cases.tsv, which the C++ matcher
runs too) typed into the search box: the same rows found, the same reasons given. Then a page of N records (99,999 by default): the time to open it and to filter
it are printed (the goal: under 2 s to open, under 200 ms a keystroke), not asserted.

Status 0 when every check holds, 1 otherwise, 77 when Chromium or chromedriver is missing.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

CHROMIUM = shutil.which('chromium') or '/usr/bin/chromium'
DRIVER = shutil.which('chromedriver') or '/usr/bin/chromedriver'
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAILED: ' + what)


def record(name, disk, category, description, date, size):
    def pad(b, w):
        return (b + b' ' * w)[:w]
    r = pad(name, 12) + pad(disk, 8) + pad(category, 10) + pad(description, 36) + pad(date, 8) + (b' ' * 6 + size)[-6:]
    assert len(r) == 80
    return r + b'\r\n'


def catalogue(folder, parameters, records, disks):
    """The record file, the index of the disks (name, first, last) and the parameter file."""
    end_marker = b'\\\x1a' + b' ' * 78 + b'\r\n'
    with open(os.path.join(folder, 'QZ9.dta'), 'wb') as f:
        f.write(b''.join(records) + end_marker)
    lines = b''
    for name, first, last in disks:
        text = (name + b' ' * 8)[:8] + b' Double-Sided 9-sect' + b' 100K free' + \
            (b' ' * 5 + b' %d' % first)[-5:] + (b' ' * 5 + b' %d' % last)[-5:]
        lines += b'"' + text + b'"\r\n'
    with open(os.path.join(folder, 'QZ9.dt2'), 'wb') as f:
        f.write(b'%d\r\n%d\r\n' % (len(disks), len(records)) + lines + b'\x1a')
    shutil.copy(parameters, os.path.join(folder, 'QZ9-PGM.DTA'))


def write_page(program, folder, page):
    result = subprocess.run([program, '--drive', 'C=' + folder, '--current', 'C', '--format', 'html',
                             '--output', page], capture_output=True, text=True)
    return result.returncode, result.stderr.strip()


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile,
                 '--window-size=1280,900']:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    return webdriver.Chrome(service=Service(DRIVER), options=options)


def rows(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#rows tr.row'))"
        ".map(function (tr) { return Array.from(tr.cells).map(function (td) { return td.textContent; }); });")


def count_text(driver):
    return driver.find_element(By.ID, 'count').text


def problem_text(driver):
    return driver.find_element(By.ID, 'problem').text


def read_cases(path):
    """The shared table of query cases: records, and each query with what it finds or its error."""
    records, cases = [], []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            parts = line.split('\t')
            if parts[0] == 'record':
                name, disk, category, description, date, size = [p.encode('cp437') for p in parts[1:7]]
                records.append(record(name, disk, category, description, date, size))
            elif parts[0] == 'case':
                cases.append((parts[1], sorted(p for p in parts[2:] if p), None))
            elif parts[0] == 'error':
                cases.append((parts[1], [], parts[2]))
    return records, cases


def shared_cases(driver, folder, program, parameters, path):
    """Every case of the table that the C++ matcher runs, typed into the page's search box."""
    records, cases = read_cases(path)
    disks = []
    for i, r in enumerate(records):
        name = r[12:20]
        if not disks or disks[-1][0] != name:
            disks.append([name, i + 1, i + 1])
        disks[-1][2] = i + 1
    catalogue(folder, parameters, records, [tuple(d) for d in disks])
    page = os.path.join(folder, 'cases.html')
    status, said = write_page(program, folder, page)
    check(status == 0, 'qz9-sort wrote the page of the shared cases (%d: %s)' % (status, said))
    driver.get('file://' + page)
    for query, found, error in cases:
        got = driver.execute_script("""
            var box = document.getElementById('search');
            box.value = arguments[0];
            box.dispatchEvent(new Event('input'));
            var rows = Array.from(document.querySelectorAll('#rows tr.row')).map(function (tr) {
              return tr.cells[0].textContent + '@' + tr.cells[1].textContent; });
            return [rows, document.getElementById('problem').textContent,
                    document.getElementById('count').textContent];""", query)
        check(sorted(got[0]) == found, 'query %r finds %r, not %r' % (query, found, sorted(got[0])))
        check(got[1] == (error or ''), 'query %r says %r, not %r' % (query, error or '', got[1]))
        check(got[2] == '%d of %d files' % (len(found), len(records)), 'query %r counts %r' % (query, got[2]))
    print('shared query cases: %d run in the page' % len(cases))


SCRIPT = b'<script>window.pwned=1</script>'
SMALL = [
    record(b'UTILS', b'UTILS', b'Vol. Name ', b'Utilities & tools', b'03/14/87', b''),
    record(b'COMMAND .COM', b'UTILS', b'', SCRIPT, b'03/14/87', b' 25307'),
    record(b'ZORK    .COM', b'GAMES', b'ADVENTURE', b'"Zork" & \'friends\' caf\x82 \xb0\xb1', b'09/09/85', b' 77312'),
    record(b'BIG     .DAT', b'GAMES', b'DATA', b'<img src=x onerror="window.pwned=2">', b'12/31/99', b' 1424K'),
    record(b'AUTOEXEC.BAT', b'GAMES', b'BOOT', b'echo off', b'01/01/00', b'    42'),
    record(b'README  .TXT', b'UTILS', b'DOCS', b'Read me', b'02/31/87', b'   123'),
]


def small_page(driver, folder, program, parameters):
    catalogue(folder, parameters, SMALL, [(b'UTILS', 1, 6), (b'GAMES', 3, 5)])
    page = os.path.join(folder, 'small.html')
    status, said = write_page(program, folder, page)
    check(status == 0, 'qz9-sort wrote the small page (%d: %s)' % (status, said))
    driver.get('file://' + page)
    check(driver.title.startswith('KORAVEL file catalog, '), 'the title: %r' % driver.title)
    check(count_text(driver) == '6 of 6 files', 'the count at the start: %r' % count_text(driver))
    names = [r[0] for r in rows(driver)]
    check(names == ['AUTOEXEC.BAT', 'BIG.DAT', 'COMMAND.COM', 'README.TXT', 'UTILS', 'ZORK.COM'],
          'the rows in the report\'s order: %r' % names)

    # Stored text shows as text and runs nothing.
    by_name = {r[0]: r for r in rows(driver)}
    check(by_name['COMMAND.COM'][3] == SCRIPT.decode(), 'the <script> description as text: %r' % by_name['COMMAND.COM'][3])
    check(by_name['ZORK.COM'][3] == '"Zork" & \'friends\' café ░▒', 'quotes, & and PC characters: %r' % by_name['ZORK.COM'][3])
    check(by_name['BIG.DAT'][3] == '<img src=x onerror="window.pwned=2">', 'the <img> description as text')
    check(by_name['UTILS'][3] == 'Utilities & tools', 'the & as text')
    check(driver.execute_script('return window.pwned === undefined;'), 'nothing stored ran as script')
    check(driver.execute_script("return document.querySelectorAll('#rows img, #rows script').length;") == 0,
          'no element made from stored text')
    check(driver.execute_script("return performance.getEntriesByType('resource').length;") == 0,
          'nothing was fetched')

    # The search box takes qz9-find's query language as the user types: letters without
    # regard to case; disk: and date words; every row back when the box is emptied.
    search = driver.find_element(By.ID, 'search')
    search.send_keys('ZoRk')
    check(count_text(driver) == '1 of 6 files', 'the count after typing: %r' % count_text(driver))
    check([r[0] for r in rows(driver)] == ['ZORK.COM'], 'one row after typing')
    search.clear()
    search.send_keys('disk:games')
    check(count_text(driver) == '3 of 6 files', 'the count for a disk: %r' % count_text(driver))
    search.clear()
    search.send_keys('date=1999')
    check([r[0] for r in rows(driver)] == ['BIG.DAT'], 'a date found')
    search.send_keys('\b' * len('date=1999'))
    check(count_text(driver) == '6 of 6 files', 'every row back: %r' % count_text(driver))
    search.send_keys('size>x')
    check(count_text(driver) == '0 of 6 files' and problem_text(driver) ==
          'size>x: a size is a number of bytes, or of K or M (size>100K).', 'a query that cannot be read says why')
    search.send_keys('\b' * len('size>x'))
    check(problem_text(driver) == '' and count_text(driver) == '6 of 6 files', 'the reason goes with the query')

    # A heading sorts the rows; a second click reverses them.
    size_heading = driver.find_element(By.CSS_SELECTOR, 'th.size button')
    size_heading.click()
    sizes = [r[5] for r in rows(driver)]
    check(sizes == ['', '42', '123', '25307', '77312', '1424K'], 'sorted by size: %r' % sizes)
    check(driver.find_element(By.CSS_SELECTOR, 'th.size').get_attribute('aria-sort') == 'ascending', 'marked ascending')
    size_heading.click()
    check([r[5] for r in rows(driver)] == list(reversed(sizes)), 'reversed by a second click')
    check(driver.find_element(By.CSS_SELECTOR, 'th.size').get_attribute('aria-sort') == 'descending', 'marked descending')
    driver.find_element(By.CSS_SELECTOR, 'th.disk button').click()
    disks = [r[1] for r in rows(driver)]
    check(disks == sorted(disks), 'sorted by disk: %r' % disks)
    search.send_keys('disk:utils')
    check(count_text(driver) == '3 of 6 files' and all(r[1] == 'UTILS' for r in rows(driver)), 'a search keeps the sort')


def deep_page(driver, work, program, importer, parameters):
    """--deep: a member of a zip in a folder of a diskette, found by its name and by a word of its path."""
    tools = ['mkfs.fat', 'mmd', 'mcopy', 'zip']
    if not importer or any(shutil.which(t) is None for t in tools):
        print('note: the deep page is not checked (qz9-import, mtools, mkfs.fat or zip missing)')
        return
    folder = os.path.join(work, 'deep')
    os.makedirs(os.path.join(folder, 'c'))
    os.makedirs(os.path.join(folder, 'src', 'INNER'))
    with open(os.path.join(folder, 'src', 'INNER', 'DEEP.TXT'), 'w') as f:
        f.write('deep inside\n')
    with open(os.path.join(folder, 'src', 'TOP.TXT'), 'w') as f:
        f.write('top\n')
    shutil.copy(parameters, os.path.join(folder, 'c', 'QZ9-PGM.DTA'))
    image = os.path.join(folder, 'tools.img')
    for command in [['zip', '-q', '-r', '../UTILS.ZIP', 'INNER', 'TOP.TXT'],
                    ['mkfs.fat', '-C', '-n', 'TOOLSDSK', image, '1440'],
                    ['mmd', '-i', image, '::TOOLS'],
                    ['mcopy', '-i', image, os.path.join(folder, 'UTILS.ZIP'), '::TOOLS/UTILS.ZIP']]:
        made = subprocess.run(command, cwd=os.path.join(folder, 'src'), capture_output=True, text=True,
                              env=dict(os.environ, MTOOLS_SKIP_CHECK='1'))
        check(made.returncode == 0, '%s: %s' % (' '.join(command), made.stderr.strip()))
    drive = ['--drive', 'C=' + os.path.join(folder, 'c'), '--current', 'C']
    imported = subprocess.run([importer] + drive + [image], capture_output=True, text=True)
    check(imported.returncode == 0, 'qz9-import read the diskette: %s' % imported.stdout + imported.stderr)
    page = os.path.join(folder, 'deep.html')
    written = subprocess.run([program] + drive + ['--deep', '--format', 'html', '--output', page],
                             capture_output=True, text=True)
    check(written.returncode == 0, 'qz9-sort --deep wrote the page: %s' % written.stderr.strip())
    driver.get('file://' + page)
    all_rows = rows(driver)
    by_name = {r[0]: r for r in all_rows}
    check('DEEP.TXT' in by_name and by_name['DEEP.TXT'][1] == 'TOOLS\\UTILS.ZIP\\INNER\\DEEP.TXT',
          'the member with its path: %r' % by_name.get('DEEP.TXT'))
    check(by_name.get('DEEP.TXT', [''] * 8)[4] == 'in TOOLS\\UTILS.ZIP\\INNER\\', 'what holds it as its description')

    def found(query):
        return sorted(driver.execute_script("""
            var box = document.getElementById('search');
            box.value = arguments[0];
            box.dispatchEvent(new Event('input'));
            return Array.from(document.querySelectorAll('#rows tr.row')).map(function (tr) {
              return tr.cells[0].textContent; });""", query))
    check(found('deep.txt') == ['DEEP.TXT'], 'found by its name: %r' % found('deep.txt'))
    check(found('de*') == ['DEEP.TXT'], 'found by a name pattern: %r' % found('de*'))
    check(found('inner') == ['DEEP.TXT', 'INNER'], 'found by a word of its path: %r' % found('inner'))
    check(found('utils -disk:other') == ['DEEP.TXT', 'INNER', 'TOP.TXT', 'UTILS.ZIP'],
          'every row below the zip by its path: %r' % found('utils -disk:other'))
    check(found('"in tools"') == [], 'the "in ..." of a row is no text of its own: %r' % found('"in tools"'))
    check(found('size=12') == ['DEEP.TXT'], 'its exact size: %r' % found('size=12'))


def large_page(driver, folder, program, parameters, wanted):
    """A page of many records: times printed, not asserted."""
    for count in ([wanted, 9999] if wanted > 9999 else [wanted]):
        per_disk = 500
        records, disks = [], []
        for i in range(count):
            d = i // per_disk
            if i % per_disk == 0:
                disks.append([b'D%07d' % d, i + 1, i + 1])
            disks[-1][2] = i + 1
            records.append(record(b'F%07d.%s' % (i, [b'COM', b'EXE', b'TXT'][i % 3]), disks[-1][0], b'CAT%d' % (i % 7),
                                  b'description number %d' % i, b'%02d/%02d/%02d' % (i % 12 + 1, i % 28 + 1, i % 100),
                                  b'%d' % (i * 7 % 999999)))
        catalogue(folder, parameters, records, [tuple(d) for d in disks])
        page = os.path.join(folder, 'large.html')
        started = time.monotonic()
        status, said = write_page(program, folder, page)
        written = time.monotonic() - started
        if status == 0:
            break
        print('note: qz9-sort refused %d records (%s)' % (count, said))
    check(status == 0, 'qz9-sort wrote the large page (%s)' % said)
    if status != 0:
        return
    size = os.path.getsize(page)
    driver.get('file://' + page)
    loaded = driver.execute_script('return window.koravelReady;')
    total = driver.execute_script('return document.getElementById("count").textContent;')
    check(total == '%d of %d files' % (count, count), 'the large count: %r' % total)
    # One keystroke's filter and drawing, measured in the page; then typing as a user does.
    filter_ms = driver.execute_script("""
        var box = document.getElementById('search');
        var times = [];
        ['4', '42', '421'].forEach(function (text) {
          var t0 = performance.now();
          box.value = text;
          box.dispatchEvent(new Event('input'));
          document.body.offsetHeight;
          times.push(performance.now() - t0);
        });
        box.value = '';
        box.dispatchEvent(new Event('input'));
        return times;""")
    search = driver.find_element(By.ID, 'search')
    started = time.monotonic()
    search.send_keys('number 9')
    typed = (time.monotonic() - started) / len('number 9')
    found = count_text(driver)
    t0 = time.monotonic()
    driver.find_element(By.CSS_SELECTOR, 'th.name button').click()
    driver.execute_script('document.body.offsetHeight;')
    sorted_s = time.monotonic() - t0
    print('large page: %d records, %.1f MB, written by qz9-sort in %.2f s' % (count, size / 1e6, written))
    print('  opened in %.0f ms (goal under 2000 ms)' % loaded)
    print('  filter and draw per keystroke: %s ms (goal under 200 ms)' % ', '.join('%.1f' % t for t in filter_ms))
    print('  typing through WebDriver: %.0f ms a key (driver round trips included); "%s"' % (typed * 1000, found))
    print('  sort by name (one click): %.0f ms' % (sorted_s * 1000))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--program', required=True)
    parser.add_argument('--parameters', required=True)
    parser.add_argument('--large', type=int, default=99999)
    parser.add_argument('--cases', required=True, help='the shared table of query cases')
    parser.add_argument('--import-program', default='', help='qz9-import, for the page of --deep')
    args = parser.parse_args()
    if not (os.path.exists(CHROMIUM) and os.path.exists(DRIVER)):
        print('skipped: chromium or chromedriver is not installed')
        return 77
    work = tempfile.mkdtemp(prefix='qz9-browser-')
    driver = None
    try:
        driver = browser(os.path.join(work, 'profile'))
        folder = os.path.join(work, 'c')
        os.mkdir(folder)
        small_page(driver, folder, args.program, args.parameters)
        shared_cases(driver, folder, args.program, args.parameters, args.cases)
        deep_page(driver, work, args.program, args.import_program, args.parameters)
        if args.large:
            large_page(driver, folder, args.program, args.parameters, args.large)
    finally:
        if driver:
            driver.quit()
        shutil.rmtree(work, ignore_errors=True)
    print('%d failures' % len(failures))
    return 1 if failures else 0


sys.exit(main())
