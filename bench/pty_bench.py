#!/usr/bin/env python3
"""Drives qz9-read in a pseudo-terminal and measures what the terminal layer costs:
CPU while idle at the menu, bytes written for one typed character, bytes for a page switch."""
import argparse
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time


class Session:
    def __init__(self, program, args, cwd, rows, cols, term):
        program = os.path.abspath(program)
        pid, fd = pty.fork()
        if pid == 0:
            # The size is set before the program starts, so that it sees it at once.
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
            os.chdir(cwd)
            env = dict(os.environ, TERM=term)
            for name in ("NO_COLOR", "LINES", "COLUMNS"):
                env.pop(name, None)
            os.execve(program, [program] + args, env)
        self.pid, self.fd = pid, fd
        self.output = bytearray()
        self.status = None

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                return
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            self.output += data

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

    def wait_for(self, text, limit_s=10.0):
        end = time.monotonic() + limit_s
        while time.monotonic() < end:
            if text.encode() in self.output:
                return True
            self.pump(0.05)
        return False

    def type(self, data):
        os.write(self.fd, data.encode("latin-1") if isinstance(data, str) else data)

    def resize(self, rows, cols):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        os.kill(self.pid, signal.SIGWINCH)

    def cpu_ticks(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime

    def finish(self, limit_s=5.0):
        end = time.monotonic() + limit_s
        while time.monotonic() < end:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.status = status
                return True
            self.pump(0.05)
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--cwd", required=True)
    ap.add_argument("--idle", type=float, default=10.0)
    ap.add_argument("--rows", type=int, default=25)
    ap.add_argument("--cols", type=int, default=80)
    ap.add_argument("--term", default="xterm-256color")
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    opts = ap.parse_args(argv[:split])
    args = argv[split + 1:]

    s = Session(opts.program, args, opts.cwd, opts.rows, opts.cols, opts.term)
    rows = []
    # Without a catalogue yet, start-up first asks for its drive: Esc starts a new one.
    if s.wait_for("Drive containing", 3.0):
        s.quiet()
        s.type("\x1b")
    if not s.wait_for("to continue"):
        sys.exit("the title screen never came:\n" + s.output.decode("utf-8", "replace"))
    s.quiet()
    first_draw = len(s.output)
    s.type("\r")
    menu = s.quiet()
    rows.append(("start-up to the title screen", f"{first_draw} bytes"))
    rows.append(("Enter: title page to menu page", f"{len(menu)} bytes"))

    before = s.cpu_ticks()
    start_bytes = len(s.output)
    t0 = time.monotonic()
    s.pump(opts.idle)
    while time.monotonic() - t0 < opts.idle:
        s.pump(opts.idle - (time.monotonic() - t0))
    ticks = s.cpu_ticks() - before
    hz = os.sysconf("SC_CLK_TCK")
    rows.append((f"CPU idle at the menu, {opts.idle:g} s", f"{ticks / hz * 1000:.0f} ms ({ticks} ticks)"))
    rows.append((f"bytes written while idle, {opts.idle:g} s", f"{len(s.output) - start_bytes} bytes"))

    s.resize(opts.rows, opts.cols)  # a resize redraws the whole page: the yardstick
    rows.append(("resize: the whole menu page redrawn", f"{len(s.quiet())} bytes"))

    s.type("5")  # the disk chooser: an 8-character name field
    to_work = s.quiet()
    rows.append(("option 5: menu page to work page", f"{len(to_work)} bytes"))
    typed = [len(s.type(c) or s.quiet()) for c in "ABCDEFGH"]
    rows.append(("one typed character at a field", f"{min(typed)}-{max(typed)} bytes (mean {sum(typed) / len(typed):.1f})"))
    for _ in range(8):
        s.type("\x08")
        s.quiet(0.2)
    s.type("\x1b")  # a lone Esc: back to the menu
    back = s.quiet()
    rows.append(("Esc: work page back to menu page", f"{len(back)} bytes"))
    s.type("q")
    ended = s.finish()
    rows.append(("quit", "status %s" % (os.waitstatus_to_exitcode(s.status) if ended else "killed")))

    width = max(len(r[0]) for r in rows)
    print(f"{'measure':<{width}}  result")
    print(f"{'-' * width}  {'-' * 30}")
    for name, value in rows:
        print(f"{name:<{width}}  {value}")


if __name__ == "__main__":
    main()
