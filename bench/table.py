#!/usr/bin/env python3
"""bench/run.sh's one table: every measure of every program, each beside the peer measured in
the same run, the ratio ours / peer and the goal where there is one, grouped by program.

The inputs are the files the run wrote: qz9_bench's Google Benchmark JSON (medians of its
repetitions), bench/median_time.py's JSON for mdir, and the JSON of bench/pty_bench.py,
bench/import_bench.sh, bench/sort_bench.py and bench/collection_bench.sh. A part that is missing is said so in its row."""
import argparse
import json
import re
import statistics
import sys


def load(path):
    if not path:
        return None
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


class Used(dict):
    """The benchmarks, remembering which the table has looked up."""

    def __init__(self, *args):
        super().__init__(*args)
        self.used = set()

    def __getitem__(self, name):
        self.used.add(name)
        return super().__getitem__(name)

    def get(self, name, default=None):
        self.used.add(name)
        return super().get(name, default)


def google_benchmarks(data):
    """Median time in ms and the counters of each benchmark, by name without /iterations:N,
    /real_time and /manual_time."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    out = {}
    for b in (data or {}).get("benchmarks", []):
        if b.get("aggregate_name", "median") != "median" or b.get("error_occurred"):
            continue
        name = re.sub(r"/(iterations:\d+|real_time|manual_time)", "", b.get("run_name", b["name"]))
        out[name] = dict(b, ms=b["real_time"] * scale[b["time_unit"]])
    return Used(out)


def ms(value):
    return f"{value:.3f} ms" if value < 1 else f"{value:.1f} ms" if value < 100 else f"{value:.0f} ms"


def spread(seconds):
    """The median of times in seconds, with the least and greatest."""
    v = [s * 1000 for s in seconds]
    return f"{ms(statistics.median(v))} (min {min(v):.1f}, max {max(v):.1f})"


def ratio(ours, peer):
    return f"{ours / peer:.2f}" if ours is not None and peer else ""


class Table:
    def __init__(self):
        self.rows = []

    def group(self, name):
        self.rows.append((f"**{name}**", "", "", "", ""))

    def row(self, measure, ours, peer="", r="", goal=""):
        self.rows.append((measure, ours, peer, r, goal))

    def missing(self, measure, why):
        self.rows.append((measure, f"not measured: {why}", "", "", ""))

    def print(self):
        head = ("measure", "ours", "peer, same run", "ours / peer", "goal")
        widths = [max(len(r[i]) for r in self.rows + [head]) for i in range(5)]
        line = lambda r: "| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |"
        print(line(head))
        print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
        for r in self.rows:
            print(line(r))


def first_screen_row(t, core, name, what):
    """A program's first screen over the 99,999-record catalogue (qz9_bench, pty), beside less
    opening its record file in the same run."""
    ours, less = core.get(name), core.get("BM_LessFirstScreen")
    if ours and less:
        t.row(what, ms(ours["ms"]), f"less opening the record file {ms(less['ms'])}", ratio(ours["ms"], less["ms"]),
              "within 2x")
    else:
        t.missing(what, f"{name} or BM_LessFirstScreen did not run")


def read_rows(t, pty, core, mdir_s):
    t.group("qz9-read")
    first_screen_row(t, core, "BM_ReadFirstScreen", "start to the title's prompt, 99,999-record catalogue (pty, in process)")
    if not pty:
        t.missing("the pty sessions", "bench/pty_bench.py wrote nothing")
        return
    n = f"pty, median of {pty['runs']}"
    mdir_ms = mdir_s * 1000 if mdir_s else None
    mdir = f"mdir -i IMAGE :: {ms(mdir_ms)} (whole process, median of 50)" if mdir_ms else ""
    med = lambda k: statistics.median(pty[k]) * 1000
    # The pty session's times hold the Python harness's own share (its fork, libvterm): set
    # beside less, timed in qz9_bench's harness, they would not compare; the row above does.
    t.row("start-up to the menu, empty catalogue", f"{spread(pty['boot'])}; {n}")
    t.row("start-up to the menu, 200-disk index", spread(pty["boot_full"]))
    t.row("  of which exec to the title's prompt, empty / 200 disks",
          f"{ms(med('boot_title'))} / {ms(med('boot_full_title'))}")
    t.row("option 1: read the 112-entry 360 KB disk (pty: drive letter to the name prompt)",
          spread(pty["read"]), mdir, ratio(med("read"), mdir_ms))
    t.row("option 1: add it to an empty catalogue (pty: Y to the drive prompt again)", spread(pty["add"]))
    t.row("option 1: read and add, the program's time (pty)", spread(pty["read_total"]), mdir,
          ratio(med("read_total"), mdir_ms))
    for name, what in (("BM_ReadDiskDirectory", "core: read and sort the directory (real image file)"),
                       ("BM_ReadAndAddDisk", "core: option 1, read and add (real folder, commit fsynced)")):
        if name in core:
            t.row(what, ms(core[name]["ms"]), mdir, ratio(core[name]["ms"], mdir_ms))
        else:
            t.missing(what, f"{name} did not run")
    t.row("update by full scan, 9999 records, 200 disks (pty: choice 2 to the drive prompt)", spread(pty["merge"]))
    for name, what in (("BM_UpdateByFullScan", "core: the same update (memory files)"),
                       ("BM_PurgeFullCatalogue", "core: the same purge (memory files)")):
        if name in core:
            c = core[name]
            t.row(what, f"{ms(c['ms'])}, {c['record_reads']:.0f} record reads, {c['record_writes']:.0f} writes")
        if name == "BM_UpdateByFullScan":
            t.row("purge, 9999 records, 200 disks, a third deleted (pty: 8 to the menu again)", spread(pty["purge"]))
    term = pty["terminal"]
    wakeups = "" if term["wakeups"] is None else f", {term['wakeups']} wake-ups"
    t.row(f"CPU idle at the menu prompt, {pty['idle_s']:g} s (/proc/PID/sched)",
          f"{term['idle_ms']:.2f} ms{wakeups}, {term['idle_bytes']} bytes written", "", "",
          "no wake-up (a terminal without lock state)")
    typed = term["typed"]
    t.row("bytes for one typed character (8 into a name field)",
          f"{min(typed)}-{max(typed)} (mean {sum(typed) / len(typed):.1f})", f"full redraw {term['redraw']}",
          ratio(sum(typed) / len(typed), term["redraw"]))
    t.row("bytes for one page switch (Enter: title to the kept menu page)", str(term["page_switch"]),
          f"full redraw {term['redraw']}", ratio(term["page_switch"], term["redraw"]))
    t.row("bytes for a full redraw (resize: the whole menu page)", str(term["redraw"]))
    t.row("  (first screen: start-up to the title)", str(term["first_screen"]))
    for kind, kb in pty["peak_kb"].items():
        if not kind.startswith("qz9-cat"):
            t.row(f"peak memory, session: {kind} (VmHWM before Q)", f"{kb / 1024:.1f} MiB")


def cat_rows(t, pty, core):
    t.group("qz9-cat")
    first_screen_row(t, core, "BM_CatChooserFirstScreen",
                     "start to the disk chooser ready for a name, 99,999 records (pty, in process)")
    cat = pty and pty.get("cat")
    if cat:
        down = cat["down"]
        mean = sum(down) / len(down)
        t.row(f"bytes per Down key (pty, {len(down)} keys down a 40-record page)",
              f"{min(down)}-{max(down)} (mean {mean:.1f})", f"full redraw of the page {cat['redraw']}",
              ratio(mean, cat["redraw"]), "only the changed cells")
    else:
        t.missing("bytes per Down key", "the pty session did not run")
    pick = pty and pty.get("cat_pick")
    if pick:
        less = statistics.median(pick["less"]) * 1000
        peer = f"less opening the record file {ms(less)}"
        records = f"{pick['records']:,} records of {pick['disks']:,} disks"
        t.row(f"the pick of a disk in the middle, {records}: Enter to its page on screen "
              f"(pty, median of {len(pick['pick'])})", spread(pick["pick"]), peer,
              ratio(statistics.median(pick["pick"]) * 1000, less), "within 2x")
    else:
        t.missing("the pick of a disk over 99,999 records", "the pty session did not run")
    c = core.get("BM_CellsPerDownKey")
    if c:
        t.row("cells changed per Down key (in process, 30 keys)", f"{c['cells_per_down']:.1f}",
              "the 2,000 cells of the screen", ratio(c["cells_per_down"], 2000))
    f2, plain = core.get("BM_CategoryList99999"), core.get("BM_PlainPass99999")
    if f2:
        t.row("F2: category list over 99,999 records (in process)", ms(f2["ms"]),
              f"a pass over the same records {ms(plain['ms'])}" if plain else "",
              ratio(f2["ms"], plain and plain["ms"]), "under 20 ms")
    else:
        t.missing("F2 over 99,999 records", "BM_CategoryList99999 did not run")
    save = core.get("BM_RowSave")
    if save:
        t.row("a row's save (in process, counted at the record file)",
              f"{save['writes_per_save']:.0f} write of {save['bytes_per_save']:.0f} bytes, "
              f"{save['flushes_per_save']:.0f} flush, {save['whole_files_per_save']:.0f} whole-file rewrites", "", "",
              "one 82-byte write, one flush")
    else:
        t.missing("a row's save", "BM_RowSave did not run")
    for kind, kb in (pty or {}).get("peak_kb", {}).items():
        if kind.startswith("qz9-cat"):
            t.row(f"peak memory, {kind} (VmHWM)", f"{kb / 1024:.1f} MiB")


def sort_rows(t, sort, core):
    t.group("qz9-sort")
    first_screen_row(t, core, "BM_SortFirstScreen", "start to the form, 99,999-record catalogue (pty, in process)")
    if not sort:
        t.missing("sort and CSV of 99,999 records; batch process", "bench/sort_bench.py wrote nothing")
        return
    for r in sort["rows"]:
        goal = r["goal"].replace("goal ", "") if r["goal"].startswith("goal ") else ""
        peer = f"{r['peer']} {ms(r['peer_seconds'] * 1000)}"
        t.row(r["measure"], ms(r["seconds"] * 1000), peer, ratio(r["seconds"], r["peer_seconds"]), goal)
    if sort.get("note"):
        t.row(f"  note: {sort['note']}", "")
    for name, what in (("BM_SortCsv99999", "  the same in qz9_bench's own run, its records made in process"),
                       ("BM_SelectByName99999", "  of which selecting and sorting by name (in process)"),
                       ("BM_Csv99999", "  of which writing the CSV (in process)"),
                       ("BM_SortReport99999ByDisk", "report by disk, 99,999 records (in process)")):
        if name in core:
            t.row(what, ms(core[name]["ms"]))


def find_rows(t, core):
    t.group("qz9-find")
    floor = core.get("BM_Pass8MB")
    cases = [n for n in core if n.startswith("BM_FindSearch99999/")]
    if not cases:
        t.missing("one search over 99,999 records", "BM_FindSearch99999 did not run")
    for name in cases:
        c = core[name]
        t.row(f"one search, {c['records']:.0f} records: {name.split('/', 1)[1]} ({c['found']:.0f} found)",
              ms(c["ms"]), f"a pass over 8 MB {ms(floor['ms'])}" if floor else "",
              ratio(c["ms"], floor and floor["ms"]), "under 2 ms")
    for name, what in (("BM_FindLoad99999/ordered", "loading 99,999 records into the table searched, every row in order"),
                       ("BM_FindLoad99999/first_page", "  the same to the screen's first page alone")):
        load = core.get(name)
        if load:
            t.row(f"{what} (in process)", ms(load["ms"]), f"a pass over 8 MB {ms(floor['ms'])}" if floor else "",
                  ratio(load["ms"], floor and floor["ms"]))
    batch, grep = core.get("BM_FindBatchProcess"), core.get("BM_GrepCountRecordFile")
    if batch and grep:
        t.row(f"batch form, whole process, {batch['records']:.0f} records, one word", ms(batch["ms"]),
              f"grep -c -i on the record file {ms(grep['ms'])} (both to a file)", ratio(batch["ms"], grep["ms"]),
              "within 2x")
        start = core.get("BM_FindStartAndEnd")
        if start:
            t.row("  of which start-up and exit (qz9-find --version: the program and its libraries loaded)",
                  ms(start["ms"]), f"the batch form {ms(batch['ms'])}", ratio(start["ms"], batch["ms"]))
    else:
        t.missing("batch form beside grep -c", "BM_FindBatchProcess or BM_GrepCountRecordFile did not run")
    page, less = core.get("BM_FindFirstPage"), core.get("BM_LessFirstScreen")
    if page and less:
        t.row(f"the screen's first page over {batch['records'] if batch else 99999:.0f} records (pty, start to the count)",
              ms(page["ms"]), f"less opening the record file {ms(less['ms'])}", ratio(page["ms"], less["ms"]),
              "within 2x, under 20 ms")
        t.row("  its peak memory then (VmHWM)", f"{page['peak_kb'] / 1024:.1f} MiB",
              f"the record file {page['record_file_kb'] / 1024:.1f} MiB", ratio(page["peak_kb"], page["record_file_kb"]),
              "under 2x")
    else:
        t.missing("the screen's first page", "BM_FindFirstPage or BM_LessFirstScreen did not run")
    keys = core.get("BM_FindTerminalBytesPerKey")
    if keys:
        t.row("terminal bytes per typed key (pty, 15 keys)", f"mean {keys['bytes_per_key']:.0f}, "
              f"most {keys['most_bytes_one_key']:.0f}", f"full redraw of the page {keys['redraw_bytes']:.0f}",
              ratio(keys["bytes_per_key"], keys["redraw_bytes"]), "only the changed cells")


def counts(summary):
    """The import's summary line, its counts that are not naught."""
    kept = [f"{n} {what}" for n, what in re.findall(r"(\d+) (added|updated|unchanged|skipped|refused|passed over)", summary)
            if n != "0"]
    return ", ".join(kept) or summary


def import_rows(t, imp, core):
    t.group("qz9-import")
    first_screen_row(t, core, "BM_ImportFirstScreen",
                     "start to the first progress line, a folder of 200 images (pty, in process)")
    if not imp:
        t.missing("the imports", "bench/import_bench.sh wrote nothing")
        return
    t.row(f"import of {imp['full']} full 360K images", f"{ms(imp['import_s'] * 1000)}, {counts(imp['full_summary'])}",
          f"a loop of mdir, once per image {ms(imp['mdir_s'] * 1000)}", ratio(imp["import_s"], imp["mdir_s"]),
          "within 2x")
    if "same_s" in imp:
        t.row(f"  the same, every image of one label (a series of {imp['full']} disks)",
              f"{ms(imp['same_s'] * 1000)}, {counts(imp['same_summary'])}", "the same mdir loop",
              ratio(imp["same_s"], imp["mdir_s"]), "within 2x")
    t.row(f"import of {imp['small']} small images (160 KB), first run",
          f"{ms(imp['small_s'] * 1000)}, {counts(imp['small_summary'])}")
    if imp.get("last100_s_per_image") and imp.get("first100_s_per_image"):
        t.row(f"  time per image, last 100 of {imp['small']}", ms(imp["last100_s_per_image"] * 1000),
              f"the first 100 {ms(imp['first100_s_per_image'] * 1000)}",
              ratio(imp["last100_s_per_image"], imp["first100_s_per_image"]), "flat (about 1)")
    t.row(f"  the same again, every image unchanged", ms(imp["small_again_s"] * 1000), "", "")
    t.row(f"peak memory, import of {imp['small']} images (time -v)", f"{imp['small_peak_kb'] / 1024:.1f} MiB",
          "", "", "under 64 MiB")


def store_rows(t, core):
    t.group("store")
    empty, big = core.get("BM_AddOneDisk/0"), core.get("BM_AddOneDisk/99989")
    if empty and big:
        t.row("add one disk of 10 files to a 99,989-record catalogue (real folder, fsynced): time", ms(big["ms"]),
              f"the same into an empty catalogue {ms(empty['ms'])}", ratio(big["ms"], empty["ms"]), "within 1.5x")
        t.row("  bytes written (record file, journal, index)", f"{big['bytes_written']:.0f}",
              f"into an empty catalogue {empty['bytes_written']:.0f}", ratio(big["bytes_written"], empty["bytes_written"]),
              "within 1.5x")
    else:
        t.missing("add one disk to a 99,989-record catalogue", "BM_AddOneDisk did not run")
    c = core.get("BM_TwelveHundredAdds")
    if not c:
        t.missing("1,200 adds", "BM_TwelveHundredAdds did not run")
        return
    t.row("time per add, last 100 of 1,200 (10 files each, real folder)", ms(c["last100_us_per_add"] / 1000),
          f"the first 100 {ms(c['first100_us_per_add'] / 1000)}", f"{c['time_last_over_first']:.2f}", "within 1.5x")
    first = c["first100_record_bytes_per_add"] + c["first100_index_bytes_per_add"]
    last = c["last100_record_bytes_per_add"] + c["last100_index_bytes_per_add"]
    t.row("bytes written per add, last 100 (record file, journal and index)", f"{last:.0f}", f"the first 100 {first:.0f}",
          ratio(last, first), "within 1.5x")
    t.row("  of which into the record file and journal", f"{c['last100_record_bytes_per_add']:.0f}",
          f"the first 100 {c['first100_record_bytes_per_add']:.0f}", f"{c['record_bytes_last_over_first']:.2f}")
    t.row("  of which the index (its changed bytes, in place)", f"{c['last100_index_bytes_per_add']:.0f}",
          f"the first 100 {c['first100_index_bytes_per_add']:.0f}",
          ratio(c["last100_index_bytes_per_add"], c["first100_index_bytes_per_add"]))


def disk_rows(t, core, pty):
    t.group("disks")
    full, sectors, pread = (core.get(n) for n in ("BM_DisketteFull144DirectoryRead", "BM_DisketteFull144SectorReads",
                                                  "BM_DisketteFull144BarePread"))
    if full and pread:
        peer = f"open, pread of the 14 root sectors one by one, close {ms(pread['ms'])}"
        t.row("full 1.44M directory (224 entries) read as option 1 reads it", ms(full["ms"]), peer,
              ratio(full["ms"], pread["ms"]), "within 10x")
        if sectors:
            t.row("  of which the drive's sector reads (free space, FAT, boot, root)", ms(sectors["ms"]), peer,
                  ratio(sectors["ms"], pread["ms"]))
    else:
        t.missing("full 1.44M directory", "BM_DisketteFull144DirectoryRead or BM_DisketteFull144BarePread did not run")
    raw = core.get("BM_DisketteOpenRaw")
    for kind, name in (("IMD", "BM_DisketteOpenImd"), ("TD0", "BM_DisketteOpenTd0")):
        c = core.get(name)
        if c and raw:
            t.row(f"open a 1.44M {kind} image and read its boot sector (libdsk)", ms(c["ms"]),
                  f"the same of the raw image {ms(raw['ms'])}", ratio(c["ms"], raw["ms"]), "reported")
        else:
            t.missing(f"open a {kind} image", f"{name} or BM_DisketteOpenRaw did not run")
    changer, glob = core.get("BM_DisketteChanger1000FromPattern"), core.get("BM_DisketteChanger1000Glob")
    if changer and glob:
        t.row("a changer of 1,000 images loaded from a pattern (in process)", ms(changer["ms"]),
              f"glob(3) of the same pattern {ms(glob['ms'])}", ratio(changer["ms"], glob["ms"]))
    else:
        t.missing("a changer of 1,000 images, in process", "BM_DisketteChanger1000FromPattern did not run")
    if pty and pty.get("changer_title"):
        with_changer = statistics.median(pty["changer_title"]) * 1000
        one = statistics.median(pty["boot_title"]) * 1000
        t.row(f"start-up to the first screen, drive A a pattern of {pty['changer_images']} images (pty)",
              spread(pty["changer_title"]), f"the same with one image {ms(one)}", ratio(with_changer, one),
              "under 100 ms")
    else:
        t.missing("start-up with a changer of 1,000 images", "the pty session did not run")


def deep_rows(t, core):
    t.group("the deep reader")
    ours, peer = core.get("BM_DeepReadFull144"), core.get("BM_DeepPeerMdirSha256")
    if not ours or not peer:
        t.missing("deep read of a full 1.44M disk", "BM_DeepReadFull144 or BM_DeepPeerMdirSha256 did not run")
        return
    t.row(f"deep read of a full 1.44M disk: tree, zips, every file hashed ({ours['rows']:.0f} rows, "
          f"{ours['members']:.0f} of them members)", ms(ours["ms"]),
          f"mdir -/ -a and sha256sum of the image {ms(peer['ms'])} (two processes)", ratio(ours["ms"], peer["ms"]),
          "within 3x")
    t.row("  its peak resident memory above the program's own", f"{ours['peak_rise_kb'] / 1024:.1f} MiB", "", "",
          "under 64 MiB")


def collection_rows(t, core, coll):
    t.group("the collection file")
    if coll:
        t.row(f"deep import of {coll['images']} full 1.44M images with trees and zips",
              f"{ms(coll['import_s'] * 1000)}, {counts(coll['summary'])}",
              f"a loop of mdir -/ -a and sha256sum, once per image {ms(coll['tools_s'] * 1000)}",
              ratio(coll["import_s"], coll["tools_s"]), "within 3x")
        if coll.get("last100_s_per_image") and coll.get("first100_s_per_image"):
            t.row(f"  time per image, last 100 of {coll['images']}", ms(coll["last100_s_per_image"] * 1000),
                  f"the first 100 {ms(coll['first100_s_per_image'] * 1000)}",
                  ratio(coll["last100_s_per_image"], coll["first100_s_per_image"]),
                  "flat (about 1; 2,000 images: collection_bench.sh --images 2000)")
        t.row(f"  the collection file: {coll['rows']} rows of {coll['disks']} disks, {coll['bytes']} bytes",
              f"{coll['bytes'] / max(coll['rows'], 1):.0f} bytes a row", "", "", "under 200")
    else:
        t.missing("deep import beside mdir -/ -a and sha256sum", "bench/collection_bench.sh wrote nothing")
    floor = core.get("BM_Pass8MB")
    cases = [n for n in core if n.startswith("BM_FindSearchRecordsAndCollection/")]
    if not cases:
        t.missing("one search of records and collection", "BM_FindSearchRecordsAndCollection did not run")
    for name in cases:
        c = core[name]
        t.row(f"one search, 99,999 records and {c['rows']:.0f} collection rows: {name.split('/', 1)[1]} "
              f"({c['found']:.0f} found)", ms(c["ms"]), f"a pass over 8 MB {ms(floor['ms'])}" if floor else "",
              ratio(c["ms"], floor and floor["ms"]), "under 10 ms")
    batch, grep = core.get("BM_FindBatchRecordsAndCollection"), core.get("BM_GrepCountCollectionDump")
    if batch and grep:
        t.row("qz9-find batch, 99,999 records and 400,000 collection rows, output to a file", ms(batch["ms"]),
              f"grep -c -i over a text dump of the same rows {ms(grep['ms'])}", ratio(batch["ms"], grep["ms"]),
              "within 3x")
    else:
        t.missing("qz9-find batch over the collection beside grep",
                  "BM_FindBatchRecordsAndCollection or BM_GrepCountCollectionDump did not run")
    page, less = core.get("BM_FindFirstPageWithCollection"), core.get("BM_LessFirstScreen")
    if page:
        t.row(f"qz9-find's first page over 99,999 records and {page['rows'] - 99999:.0f} collection rows "
              "(pty, start to the count)", ms(page["ms"]), f"less opening the record file {ms(less['ms'])}" if less else "",
              ratio(page["ms"], less and less["ms"]))
        t.row("  its peak memory then (VmHWM)", f"{page['peak_kb'] / 1024:.1f} MiB",
              f"the record file {page['record_file_kb'] / 1024:.1f} MiB, the collection file "
              f"{page['collection_file_kb'] / 1024:.1f} MiB", ratio(page["peak_kb"], page["record_file_kb"] + page["collection_file_kb"]))
    else:
        t.missing("qz9-find's first page over the collection", "BM_FindFirstPageWithCollection did not run")
    copy, mcopy = core.get("BM_CopyOut1MB"), core.get("BM_Mcopy1MB")
    if copy and mcopy:
        t.row("F5: copy a 1 MB file out of a 1.44M image (checked by its SHA-256)", ms(copy["ms"]),
              f"mcopy of the same file {ms(mcopy['ms'])}", ratio(copy["ms"], mcopy["ms"]), "within 3x")
    else:
        t.missing("F5's copy of 1 MB beside mcopy", "BM_CopyOut1MB or BM_Mcopy1MB did not run")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--core", help="qz9_bench's Google Benchmark JSON")
    ap.add_argument("--mdir", help="bench/median_time.py's JSON for mdir")
    ap.add_argument("--pty", help="bench/pty_bench.py's JSON")
    ap.add_argument("--import-json", help="bench/import_bench.sh's JSON")
    ap.add_argument("--sort", help="bench/sort_bench.py's JSON")
    ap.add_argument("--collection", help="bench/collection_bench.sh's JSON")
    o = ap.parse_args()
    core = google_benchmarks(load(o.core))
    mdir = load(o.mdir)
    mdir_s = mdir["results"][0]["median"] if mdir else None
    pty = load(o.pty)
    t = Table()
    read_rows(t, pty, core, mdir_s)
    cat_rows(t, pty, core)
    sort_rows(t, load(o.sort), core)
    find_rows(t, core)
    import_rows(t, load(o.import_json), core)
    store_rows(t, core)
    disk_rows(t, core, pty)
    deep_rows(t, core)
    collection_rows(t, core, load(o.collection))
    others = sorted(n for n in core if n not in core.used and not n.startswith(("BM_FindSearch99999/", "BM_FindSearchRecordsAndCollection/"))
                    and n not in ("BM_FindBatchRecordsAndCollection", "BM_GrepCountCollectionDump"))
    if others:
        t.group("other benchmarks of qz9_bench")
        for name in others:
            t.row(name, ms(core[name]["ms"]))
    t.print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
