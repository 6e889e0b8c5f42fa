#!/usr/bin/env python3
"""Drives the real qz9-read in pseudo-terminals, its output decoded by libvterm, and measures
it as a user meets it: start-up to the menu, option 1 on a full 360 KB diskette, a re-read of
it by full scan of a 9999-record catalogue, a purge, CPU while idle, bytes written to the
terminal, peak memory, start-up with a changer of many images; and qz9-cat's bytes per Down
key and the pick of a disk over 99,999 records beside less. Writes the measures as JSON for bench/table.py, which prints bench/run.sh's one table."""
import argparse
import ctypes
import ctypes.util
import fcntl
import json
import os
import pty
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

# Key bytes as an xterm-like terminal sends them.
ENTER, ESC = "\r", "\x1b"
PAUSE = "to continue"  # the pause at the bottom: "press", the Enter glyph, "to continue"


class BenchFailure(Exception):
    pass


class _Rect(ctypes.Structure):
    _fields_ = [("start_row", ctypes.c_int), ("end_row", ctypes.c_int),
                ("start_col", ctypes.c_int), ("end_col", ctypes.c_int)]


def _libvterm():
    lib = ctypes.CDLL(ctypes.util.find_library("vterm") or "libvterm.so.0")
    p, i, s = ctypes.c_void_p, ctypes.c_int, ctypes.c_size_t
    for name, res, args in (
            ("vterm_new", p, [i, i]), ("vterm_free", None, [p]), ("vterm_set_utf8", None, [p, i]),
            ("vterm_set_size", None, [p, i, i]),
            ("vterm_input_write", s, [p, ctypes.c_char_p, s]), ("vterm_output_read", s, [p, ctypes.c_char_p, s]),
            ("vterm_obtain_screen", p, [p]), ("vterm_screen_reset", None, [p, i]),
            ("vterm_screen_enable_altscreen", None, [p, i]),
            ("vterm_screen_get_text", s, [p, ctypes.c_char_p, s, _Rect])):
        f = getattr(lib, name)
        f.restype, f.argtypes = res, args
    return lib


class Screen:
    """The terminal's screen, as libvterm decodes what the program wrote."""
    lib = None

    def __init__(self, rows, cols):
        if Screen.lib is None:
            Screen.lib = _libvterm()
        self.rows, self.cols = rows, cols
        self.vt = self.lib.vterm_new(rows, cols)
        self.lib.vterm_set_utf8(self.vt, 1)
        self.screen = self.lib.vterm_obtain_screen(self.vt)
        self.lib.vterm_screen_enable_altscreen(self.screen, 1)
        self.lib.vterm_screen_reset(self.screen, 1)
        self.buffer = ctypes.create_string_buffer(4 * cols + 16)

    def close(self):
        self.lib.vterm_free(self.vt)

    def feed(self, data):
        """Decodes output; returns the terminal's answers to the program's queries."""
        self.lib.vterm_input_write(self.vt, data, len(data))
        answers = ctypes.create_string_buffer(4096)
        n = self.lib.vterm_output_read(self.vt, answers, len(answers))
        return answers.raw[:n]

    def resize(self, rows, cols):
        self.rows, self.cols = rows, cols
        self.lib.vterm_set_size(self.vt, rows, cols)
        self.buffer = ctypes.create_string_buffer(4 * cols + 16)

    def row(self, r):
        """Row r (from 1), trailing blanks removed."""
        n = self.lib.vterm_screen_get_text(self.screen, self.buffer, len(self.buffer), _Rect(r - 1, r, 0, self.cols))
        return self.buffer.raw[:n].decode("utf-8", "replace").rstrip()

    def text(self):
        return "\n".join(self.row(r) for r in range(1, self.rows + 1))


class Session:
    """One run of the program in its own pseudo-terminal."""

    def __init__(self, program, args, cwd, rows=25, cols=80, term="xterm-256color"):
        program = os.path.abspath(program)
        self.screen = Screen(rows, cols)
        self.output = bytearray()
        self.status = None
        self.peak_kb = None
        env = {k: v for k, v in os.environ.items()
               if k not in ("TERM", "NO_COLOR", "COLUMNS", "LINES", "LC_ALL", "LANG", "TMUX", "STY")}
        env.update(TERM=term, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.started = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            # The size is set before the program starts, so that it sees it at once.
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
            os.chdir(cwd)
            os.execve(program, [program] + args, env)
        self.pid, self.fd = pid, fd

    def _read(self, timeout):
        """Reads what the program wrote within timeout seconds; False when it has gone."""
        ready, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.output += data
        answers = self.screen.feed(data)
        if answers:
            os.write(self.fd, answers)
        return True

    def pump(self, seconds):
        """Reads for the given time."""
        end = time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0:
            if not self._read(left):
                return

    def quiet(self, quiet_s=0.4, limit_s=10.0):
        """Reads until nothing came for quiet_s; returns the bytes read."""
        start = len(self.output)
        end = time.monotonic() + limit_s
        while time.monotonic() < end:
            before = len(self.output)
            self.pump(quiet_s)
            if len(self.output) == before:
                break
        return bytes(self.output[start:])

    def wait_until(self, done, what, limit_s=60.0):
        """Reads until done(screen) holds; the moment it first held."""
        end = time.monotonic() + limit_s
        while True:
            if done(self.screen):
                return time.monotonic()
            left = end - time.monotonic()
            if left <= 0 or not self._read(min(left, 1.0)):
                if done(self.screen):
                    return time.monotonic()
                raise BenchFailure(f"{what} never came; the screen:\n{self.screen.text()}")

    def type(self, data):
        os.write(self.fd, data.encode("latin-1") if isinstance(data, str) else data)

    def step(self, keys, done, what):
        """Types keys and waits for the screen that follows: the seconds it took."""
        t0 = time.monotonic()
        self.type(keys)
        return self.wait_until(done, what) - t0

    def escape(self, done, what):
        """A lone Esc (told from an Alt key by the silence after it), then the screen that follows."""
        self.type(ESC)
        return self.wait_until(done, what)

    def resize(self, rows, cols):
        self.screen.resize(rows, cols)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        os.kill(self.pid, signal.SIGWINCH)

    def cpu_used(self):
        """CPU time so far in ms and the times the program woke from waiting (None where the
        kernel keeps no scheduler statistics: then the time is in whole clock ticks)."""
        try:
            with open(f"/proc/{self.pid}/sched") as f:
                fields = {k.strip(): v.strip() for k, v in (line.split(":", 1) for line in f if ":" in line)}
            return float(fields["se.sum_exec_runtime"]), int(fields["nr_voluntary_switches"])
        except (OSError, KeyError, ValueError):
            with open(f"/proc/{self.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK"), None  # utime + stime

    def peak_memory_kb(self):
        """The program's peak resident set so far. (wait4's ru_maxrss would not do: the kernel
        carries the forking Python's peak over the exec.)"""
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise BenchFailure("no VmHWM in /proc")

    def quit(self):
        """Q at the menu, after the peak memory is taken; the program must end with status 0."""
        self.peak_kb = self.peak_memory_kb()
        self.type("q")
        if not self.finish() or os.waitstatus_to_exitcode(self.status) != 0:
            raise BenchFailure(f"the program did not end well (status {self.status})")

    def finish(self, limit_s=5.0):
        end = time.monotonic() + limit_s
        ended = False
        while time.monotonic() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                ended = True
                break
            self.pump(0.02)
        if not ended:
            os.kill(self.pid, signal.SIGKILL)
            _, status = os.waitpid(self.pid, 0)
        self.status = status
        os.close(self.fd)
        self.screen.close()
        return ended


# What the screens look like, tested on the decoded rows.

def title_prompt(s):
    return "Press  ◄──┘  to continue." in s.row(24)


def menu(s):
    return "KORAVEL FILE CATALOG" in s.row(3) and "Press  Esc  at most prompts" in s.row(22)


def drive_prompt(s):
    # Only the question and its Esc line: the screen before it has been cleared.
    return ("Which drive (A,B,etc.) has the disk to be read?" in s.row(12) and "Press  Esc  to quit." in s.row(14)
            and all(not s.row(r) for r in range(1, s.rows + 1) if r not in (12, 14)))


def name_prompt(s):
    return "Name or Number of disk being read:" in s.row(10)


def add_question(s):
    return "Add to catalog?  (Y/N)" in s.row(25)


def name_used(s):
    return "Name already used." in s.row(10)


def first_update_pause(s):
    return "Updating " in s.row(1) and PAUSE in s.row(25)


def later_update_pause(s):
    return "Updating " not in s.row(1) and PAUSE in s.row(25)


def purging(s):
    return "purging" in s.row(12)


# The catalogue files, as the record and index formats lay them out.

def fit(text, width):
    return text[:width].ljust(width)


def record(file_name, disk, date="01/01/87", size="   100"):
    return fit(file_name, 12) + fit(disk, 8) + " " * 46 + date + size + "\r\n"


END_MARKER = "\\\x1a" + " " * 78 + "\r\n"


def index_file(lines, record_count):
    return f"{len(lines)}\r\n{record_count}\r\n" + "".join(f'"{line}"\r\n' for line in lines) + "\x1a"


def index_line(text, first=None, last=None):
    """A disk's 38-character text with its range; without a range the line is short (a full scan)."""
    return fit(text, 38) + ("" if first is None else f"{first:5d}{last:5d}")


def synthetic_disks(sizes, delete_every=0):
    """Disks D0000000... of the given sizes, one block each; every n-th record deleted when asked."""
    records, lines, n = [], [], 0
    for d, size in enumerate(sizes):
        disk = f"D{d:07d}"
        first = n + 1
        for i in range(size):
            n += 1
            records.append("/" * 80 + "\r\n" if delete_every and n % delete_every == 0
                           else record(f"F{i:04d}   .COM", disk))
        lines.append(index_line(f"{disk} Double-Sided 9-sect 100K free", first, n))
    return records, lines


def write_catalogue(folder, records, lines):
    with open(os.path.join(folder, "QZ9.DTA"), "wb") as f:
        f.write("".join(records + [END_MARKER]).encode("latin-1"))
    with open(os.path.join(folder, "QZ9.DT2"), "wb") as f:
        f.write(index_file(lines, len(records)).encode("latin-1"))


def read_index(folder):
    with open(os.path.join(folder, "QZ9.DT2"), "rb") as f:
        parts = f.read().decode("latin-1").split("\r\n")
    return int(parts[0]), int(parts[1]), [p.strip('"') for p in parts[2:2 + int(parts[0])]]


class Bench:
    def __init__(self, opts):
        self.o = opts
        self.scratch = tempfile.mkdtemp(prefix="qz9-bench-")
        self.peak_kb = {}  # the most of each kind of session

    def workspace(self, name, catalogue=None):
        """A fresh drive C: the parameter file and a catalogue (empty when none is given)."""
        folder = os.path.join(self.scratch, name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        shutil.copy(self.o.parameters, os.path.join(folder, "QZ9-PGM.DTA"))
        if catalogue is None:
            with open(os.path.join(folder, "QZ9.DT2"), "wb") as f:
                f.write(b"0\r\n0\r\n\x1a")
            open(os.path.join(folder, "QZ9.DTA"), "wb").close()
        else:
            for file_name, path in catalogue.items():
                shutil.copy(path, os.path.join(folder, file_name))
        return folder

    def start(self, folder, kind, drive_a=None, program=None):
        s = Session(program or self.o.program,
                    ["--drive", f"A={drive_a or self.o.image}", "--drive", f"C={folder}", "--current", "C"],
                    folder, term=self.o.term)
        s.kind = kind
        return s

    def to_menu(self, s):
        s.wait_until(title_prompt, "the title screen")
        s.step(ENTER, menu, "the menu")

    def done(self, s):
        s.quit()
        self.peak_kb[s.kind] = max(self.peak_kb.get(s.kind, 0), s.peak_kb)

    def startup(self, catalogue, kind, drive_a=None):
        """Exec to the menu on screen, Enter typed the moment the title's prompt shows."""
        title, total = [], []
        for run in range(self.o.runs):
            s = self.start(self.workspace("startup", catalogue), kind, drive_a)
            t_title = s.wait_until(title_prompt, "the title screen") - s.started
            t_menu = s.step(ENTER, menu, "the menu")
            title.append(t_title)
            total.append(t_title + t_menu)
            self.done(s)
        return title, total

    def read_and_add(self):
        """Option 1 on the full diskette into an empty catalogue: the program's working time."""
        read, add, total = [], [], []
        for run in range(self.o.runs):
            folder = self.workspace("read")
            s = self.start(folder, "read and add")
            self.to_menu(s)
            s.step("1", drive_prompt, "the drive prompt")
            t_read = s.step("a", name_prompt, "the name prompt")  # read, listed, sorted, named
            t_open = s.step(ENTER, add_question, "the add question")  # the catalogue opened
            t_add = s.step("y", drive_prompt, "the drive prompt after the add")  # written, committed
            s.escape(menu, "the menu")
            self.done(s)
            count, records, lines = read_index(folder)
            if (count, records) != (1, 112) or not lines[0].startswith(self.o.disk_name.ljust(8)):
                raise BenchFailure(f"the add left the index {count} disks, {records} records: {lines}")
            read.append(t_read)
            add.append(t_add)
            total.append(t_read + t_open + t_add)
        self.added = folder
        return read, add, total

    def update_catalogue(self):
        """9999 records of 200 disks: 199 made-up disks, then the full diskette's 112 records as the
        add wrote them, its index line without a range."""
        with open(os.path.join(self.added, "QZ9.DTA"), "rb") as f:
            disk = f.read().decode("latin-1")
        _, _, lines = read_index(self.added)
        disk_records = [disk[i * 82:(i + 1) * 82] for i in range(112)]
        sizes = [50] * 136 + [49] * 63
        records, index = synthetic_disks(sizes)
        folder = os.path.join(self.scratch, "update-catalogue")
        os.makedirs(folder, exist_ok=True)
        write_catalogue(folder, records + disk_records, index + [index_line(lines[0][:38])])
        return {n: os.path.join(folder, n) for n in ("QZ9.DTA", "QZ9.DT2")}

    def purge_catalogue(self):
        """9999 records of 200 disks, every third record deleted."""
        records, index = synthetic_disks([50] * 199 + [49], delete_every=3)
        folder = os.path.join(self.scratch, "purge-catalogue")
        os.makedirs(folder, exist_ok=True)
        write_catalogue(folder, records, index)
        return {n: os.path.join(folder, n) for n in ("QZ9.DTA", "QZ9.DT2")}

    def update(self, catalogue):
        """Choice 2 to the drive prompt: the merge by full scan, its two pauses answered at once,
        and the commit."""
        merge = []
        for run in range(self.o.runs):
            folder = self.workspace("update", catalogue)
            s = self.start(folder, "update")
            self.to_menu(s)
            s.step("1", drive_prompt, "the drive prompt")
            s.step("a", name_prompt, "the name prompt")
            s.step(ENTER, name_used, "the used-name choices")
            t = s.step("2", first_update_pause, "the pause after 63 result lines")
            t += s.step(ENTER, later_update_pause, "the last pause of the update")
            t += s.step(ENTER, drive_prompt, "the drive prompt after the update")
            s.escape(menu, "the menu")
            self.done(s)
            count, records, lines = read_index(folder)
            if (count, records) != (200, 9999) or lines[-1][38:] != " 9888 9999":
                raise BenchFailure(f"the update left {count} disks, {records} records, last line {lines[-1]!r}")
            merge.append(t)
        return merge

    def purge(self, catalogue):
        """Option 8 to the menu again."""
        times = []
        for run in range(self.o.runs):
            folder = self.workspace("purge", catalogue)
            s = self.start(folder, "purge")
            self.to_menu(s)
            t0 = time.monotonic()
            s.type("8")
            s.wait_until(purging, "the purging screen")
            times.append(s.wait_until(menu, "the menu after the purge") - t0)
            self.done(s)
            count, records, _ = read_index(folder)
            if (count, records) != (200, 6666):
                raise BenchFailure(f"the purge left {count} disks, {records} records")
        return times

    def cat_keys(self):
        """qz9-cat on one disk of 40 records: the bytes each Down key sends (the bar moved one
        row down the page), beside a full redraw of the same page (a resize)."""
        program = os.path.join(os.path.dirname(os.path.abspath(self.o.program)), "qz9-cat")
        folder = self.workspace("cat")
        records, lines = synthetic_disks([40])
        write_catalogue(folder, records, lines)
        s = self.start(folder, "qz9-cat: Down keys", program=program)
        s.wait_until(lambda sc: "Disk name:  D0000000" in sc.row(10), "qz9-cat's disk chooser")
        s.step(ENTER, lambda sc: "File name    Category   Description" in sc.row(3), "the disk's page")
        s.quiet()
        down = []
        for _ in range(15):
            s.type("\x1b[B")
            down.append(len(s.quiet(0.2)))
        s.resize(25, 80)
        redraw = len(s.quiet())
        self.peak_kb[s.kind] = s.peak_memory_kb()
        s.escape(lambda sc: "Disk name:" in sc.row(10), "the chooser again")
        s.quiet(0.2)
        # Started from a shell, not by qz9-read: Esc at the chooser ends it, with status 0.
        s.type(ESC)
        if not s.finish() or os.waitstatus_to_exitcode(s.status) != 0:
            raise BenchFailure(f"qz9-cat did not end well at Esc (status {s.status})")
        return {"down": down, "redraw": redraw}

    def cat_pick(self):
        """qz9-cat over the largest catalogue (99,999 records of 9,999 disks): the pick of a disk
        in the middle (its name typed at the chooser, Enter) to its page on screen, beside less
        opening the record file in the same terminal (exec to its first records on screen). The
        peak memory after the pick."""
        program = os.path.join(os.path.dirname(os.path.abspath(self.o.program)), "qz9-cat")
        less = shutil.which("less")
        if not less:
            raise BenchFailure("less is not installed")
        records, lines = synthetic_disks([11] * 9 + [10] * 9990)
        source = os.path.join(self.scratch, "cat-pick-catalogue")
        os.makedirs(source, exist_ok=True)
        write_catalogue(source, records, lines)
        catalogue = {n: os.path.join(source, n) for n in ("QZ9.DTA", "QZ9.DT2")}
        picked = "D0005000"
        pick, peer = [], []
        for run in range(self.o.runs):
            folder = self.workspace("cat-pick", catalogue)
            s = self.start(folder, "qz9-cat: pick in 99,999 records", program=program)
            s.wait_until(lambda sc: "Disk name:" in sc.row(10), "qz9-cat's disk chooser")
            s.quiet(0.2)
            s.type(picked)  # typed over the proposed name
            s.wait_until(lambda sc: picked in sc.row(10), "the typed name")
            pick.append(s.step(ENTER, lambda sc: sc.row(2).startswith(picked) and "File name" in sc.row(3),
                               f"{picked}'s page"))
            self.peak_kb[s.kind] = max(self.peak_kb.get(s.kind, 0), s.peak_memory_kb())
            s.escape(lambda sc: "Disk name:" in sc.row(10), "the chooser again")
            s.quiet(0.2)
            s.type(ESC)
            if not s.finish() or os.waitstatus_to_exitcode(s.status) != 0:
                raise BenchFailure(f"qz9-cat did not end well at Esc (status {s.status})")
            # The peer: less opening the same record file, until its first records show.
            p = Session(less, [os.path.join(folder, "QZ9.DTA")], folder, term=self.o.term)
            peer.append(p.wait_until(lambda sc: sc.row(1).startswith("F0000"), "less's first screen") - p.started)
            p.type("q")
            p.finish()
        return {"pick": pick, "less": peer, "records": len(records), "disks": len(lines)}

    def terminal(self):
        """Idle CPU at the menu prompt and the bytes written for a typed character, a page switch
        and a full redraw."""
        s = self.start(self.workspace("terminal"), "idle and keys")
        s.wait_until(title_prompt, "the title screen")
        s.quiet()
        first_screen = len(s.output)
        s.type(ENTER)  # the menu page was drawn while hidden: a switch of the visible page
        page_switch = len(s.quiet())
        if not menu(s.screen):
            raise BenchFailure("no menu after the title")
        (cpu0, wakeups0), bytes0 = s.cpu_used(), len(s.output)
        s.pump(self.o.idle)
        cpu1, wakeups1 = s.cpu_used()
        idle_bytes = len(s.output) - bytes0
        s.resize(25, 80)  # a resize redraws the whole page: the yardstick
        redraw = len(s.quiet())
        s.type("5")  # the disk chooser: an 8-character name field
        s.quiet()
        typed = [len(s.type(c) or s.quiet()) for c in "ABCDEFGH"]
        for _ in typed:
            s.type("\x08")
            s.quiet(0.2)
        s.escape(menu, "the menu")
        s.quiet()
        self.done(s)
        return {"idle_ms": cpu1 - cpu0, "wakeups": None if wakeups0 is None else wakeups1 - wakeups0,
                "idle_bytes": idle_bytes, "page_switch": page_switch, "redraw": redraw, "typed": typed,
                "first_screen": first_screen}


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("program")
    ap.add_argument("--image", required=True, help="the full 360 KB diskette (112 root entries)")
    ap.add_argument("--disk-name", required=True, help="its label, the name the add proposes")
    ap.add_argument("--parameters", required=True, help="the parameter file to start with")
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--idle", type=float, default=10.0)
    ap.add_argument("--term", default="xterm-256color")
    ap.add_argument("--changer", help="a pattern of many images for drive A: start-up to the first screen")
    ap.add_argument("--changer-images", type=int, help="how many images the pattern matches")
    ap.add_argument("--json", required=True, help="where the measures go (bench/table.py prints them)")
    o = ap.parse_args()

    b = Bench(o)
    try:
        boot_title, boot = b.startup(None, "start-up and quit")
        read, add, read_total = b.read_and_add()
        full_catalogue = b.update_catalogue()
        boot_full_title, boot_full = b.startup(full_catalogue, "start-up and quit")
        merge = b.update(full_catalogue)
        purge = b.purge(b.purge_catalogue())
        term = b.terminal()
        changer_title = b.startup(None, "start-up, changer of images", o.changer)[0] if o.changer else None
        cat = b.cat_keys()
        cat_pick = b.cat_pick()
    except BenchFailure as e:
        sys.exit(f"pty_bench: {e}")
    finally:
        shutil.rmtree(b.scratch, ignore_errors=True)

    with open(o.json, "w") as f:
        json.dump({"runs": o.runs, "idle_s": o.idle, "boot": boot, "boot_title": boot_title, "boot_full": boot_full,
                   "boot_full_title": boot_full_title, "read": read, "add": add, "read_total": read_total,
                   "merge": merge, "purge": purge, "terminal": term, "changer_title": changer_title,
                   "changer_images": o.changer_images, "cat": cat, "cat_pick": cat_pick, "peak_kb": b.peak_kb}, f)


if __name__ == "__main__":
    main()
