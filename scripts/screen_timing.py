#!/usr/bin/env python3
"""Times the staged Veltaplan from outside, on the screen's pixels.

Starts a private Xvfb whose framebuffer lies in a file (-fbdir) and which
takes only clients with its own access cookie (a fresh MIT-MAGIC-COOKIE-1 in
a private authority file; a client without it is refused, checked at every
start), launches the staged program and watches the screen in tiles of
32 x 32 pixels, every few milliseconds:

  launch   launch to the window first shown (the first change of many tiles),
           to the main window at full opacity (its _NET_WM_WINDOW_OPACITY
           read, as a compositor would) and to the 3D view drawn: the last change of many tiles after
           which the screen holds still for --settle seconds (a blinking
           caret changes a tile or two and does not count). The settled
           screen is checked for a blank white area (a block of white tiles
           the size of a view), and saved as PNG with --save. With
           --resident-after S it reads the program's resident memory S
           seconds after launch.
  typed    after the launch has settled: clicks at --click X,Y (the field),
           types --text and Return (XTest), and times Return to the last
           change of the screen before it holds still again.
  printout after the launch has settled: clicks the points of --prepare in
           turn, each until the screen holds still (a point written
           X,Y=TEXT gets TEXT typed and Return: the sample's load, anchor
           and result that make the printout tab appear; the last point is
           not waited for), then clicks --click (the printout tab) as soon
           as it is on screen and times the click to the last change of
           the screen before it holds still: the first opening.
           Then --again times: --back (a page of the design), and --click
           again, timed the same way: the openings afterwards.

  editing  after the launch has settled: edits for --minutes as a user does,
           round after round (the loads page, a new N_d typed, an anchor,
           the results page, a verified result, which shows the printout
           tab), each step until the screen holds still, then reads the
           program's peak and present memory (VmHWM, VmRSS) and its threads.
           Two paths: the printout never opened (the default), or opened
           (--click) after every K-th round with --printout-every K and left
           again by the next round. --idle S then leaves the program alone
           on the design's page for S seconds and reads its resident memory
           again (the printout's memory is released after 2 idle minutes);
           --memory-log FILE appends the resident memory after each round
           and each opening.

Each run starts its own server and program; --runs repeats, and the medians
are printed with the load average. Needs only Python 3, Xvfb, xauth and
libXtst.
The launch also watches the server's top-level windows: a window that is
unmapped or made anew while the program starts is counted, and a picture
counts as shown only when it stays (is not taken away again).

  VELTA_ROOT=build/stage scripts/screen_timing.py launch --runs 5
  scripts/screen_timing.py typed --click '459,74;200,182' --text 12.5 --runs 5
  scripts/screen_timing.py printout --runs 5 --again 4
  scripts/screen_timing.py editing --minutes 5 --runs 1
  scripts/screen_timing.py editing --minutes 5 --runs 1 --printout-every 3 --idle 130
"""

import argparse
import ctypes
import mmap
import os
import secrets
import shlex
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

TILE = 32
WIDTH, HEIGHT = 1280, 1024
MANY_TILES = 6  # a change of at least this many tiles is a drawing, not a caret


class Screen:
    """The Xvfb framebuffer file (XWD): pixels read straight from it."""

    def __init__(self, path):
        self._file = open(path, "rb")
        self._map = mmap.mmap(self._file.fileno(), 0, access=mmap.ACCESS_READ)
        header_size = struct.unpack(">I", self._map[0:4])[0]
        fields = struct.unpack(">25I", self._map[0:100])
        self.width, self.height = fields[4], fields[5]
        self.bytes_per_line = fields[12]
        ncolors = fields[19]
        self.offset = header_size + ncolors * 12

    def rows(self):
        start = self.offset
        return self._map[start : start + self.bytes_per_line * self.height]

    def snapshot(self):
        """The screen's rows of pixels, copied."""
        data = self.rows()
        bpl = self.bytes_per_line
        return [data[y * bpl : y * bpl + self.width * 4] for y in range(self.height)]

    def changed_tiles(self, before, after):
        """The tiles (row, column) that differ between two snapshots."""
        tw = TILE * 4
        cols = (self.width + TILE - 1) // TILE
        tiles = set()
        for y in range(self.height):
            a, b = before[y], after[y]
            if a == b:
                continue
            for c in range(cols):
                if (y // TILE, c) not in tiles and a[c * tw : (c + 1) * tw] != b[c * tw : (c + 1) * tw]:
                    tiles.add((y // TILE, c))
        return tiles

    def tile_differs(self, before, after, tile):
        """Whether one tile differs between two snapshots."""
        ty, c = tile
        tw = TILE * 4
        for y in range(ty * TILE, min((ty + 1) * TILE, self.height)):
            if before[y][c * tw : (c + 1) * tw] != after[y][c * tw : (c + 1) * tw]:
                return True
        return False

    def white_block(self):
        """Largest run of all-white tiles in a row of tiles times rows (a rough
        measure of a blank white area), in pixels."""
        data = self.rows()
        bpl = self.bytes_per_line
        cols = (self.width + TILE - 1) // TILE
        white_row = b"\xff" * (TILE * 4)
        white = []
        for ty in range(0, self.height, TILE):
            flags = []
            for c in range(cols):
                ok = True
                for y in range(ty, min(ty + TILE, self.height), 4):
                    seg = data[y * bpl + c * TILE * 4 : y * bpl + (c + 1) * TILE * 4]
                    # XWD of depth 24: B G R x; the fourth byte is undefined.
                    if seg[0::4] != white_row[0::4] or seg[1::4] != white_row[1::4] or seg[2::4] != white_row[2::4]:
                        ok = False
                        break
                flags.append(ok)
            white.append(flags)
        best = 0
        heights = [0] * cols
        for flags in white:
            heights = [h + 1 if f else 0 for h, f in zip(heights, flags)]
            for c in range(cols):
                h = heights[c]
                if not h:
                    continue
                w = 0
                for k in range(c, cols):
                    if heights[k] < h:
                        break
                    w += 1
                best = max(best, w * h * TILE * TILE)
        return best

    def save_png(self, path):
        data = self.rows()
        bpl = self.bytes_per_line
        raw = bytearray()
        for y in range(self.height):
            row = data[y * bpl : y * bpl + self.width * 4]
            rgb = bytearray(self.width * 3)
            rgb[0::3] = row[2::4]
            rgb[1::3] = row[1::4]
            rgb[2::3] = row[0::4]
            raw += b"\x00" + rgb

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 3)))
            f.write(chunk(b"IEND", b""))


class Windows:
    """The windows the server maps, unmaps and destroys at the top level,
    as they happen (a connection of its own that watches the root window)."""

    CREATE, DESTROY, UNMAP, MAP, CONFIGURE = 16, 17, 18, 19, 22

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.d = None
        for _ in range(20):
            self.d = self.x.XOpenDisplay(display.encode())
            if self.d:
                break
            time.sleep(0.1)
        if not self.d:
            raise RuntimeError("cannot open display " + display)
        substructure_notify = 1 << 19
        self.x.XSelectInput(self.d, self.x.XDefaultRootWindow(self.d), substructure_notify)
        self.x.XFlush(self.d)
        self.event = ctypes.create_string_buffer(192)
        self.geometry = {}  # window -> (x, y, width, height)
        self.log = []  # (seconds, kind, window)
        # A window that goes between two requests is no error of the watch.
        handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self._ignore = handler(lambda display, error: 0)
        self.x.XSetErrorHandler(self._ignore)
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.opacity_atom = self.x.XInternAtom(self.d, b"_NET_WM_WINDOW_OPACITY", 0)
        self.faded = None  # when a large mapped window was first seen less than opaque
        self.opaque = None  # when a large mapped window was then first seen opaque

    def poll(self, now):
        """Reads the events that arrived; each is logged at `now`."""
        while self.x.XPending(self.d):
            self.x.XNextEvent(self.d, self.event)
            kind, = struct.unpack_from("i", self.event, 0)
            # Every event of these kinds names its window at byte 40 (after
            # type, serial, send_event, display and the event's window).
            window, = struct.unpack_from("L", self.event, 40)
            if kind in (self.CREATE, self.CONFIGURE):
                self.geometry[window] = struct.unpack_from("iiii", self.event, 48)
            if kind in (self.DESTROY, self.UNMAP, self.MAP):
                self.log.append((now, {self.DESTROY: "destroy", self.UNMAP: "unmap", self.MAP: "map"}[kind], window))

    def opacity(self, window):
        """The window's opacity as the program asked for it (1.0 without the
        property, as the toolkit deletes it for an opaque window)."""
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        cardinal = 6
        if self.x.XGetWindowProperty(self.d, window, self.opacity_atom, 0, 1, 0, cardinal, ctypes.byref(kind),
                                     ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                     ctypes.byref(data)) != 0:
            return None
        value = 1.0
        if data.value:
            if count.value == 1 and fmt.value == 32:
                value = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] / 0xFFFFFFFF
            self.x.XFree(data)
        return value

    def watch_fade(self, now):
        """Reads the opacity of the large windows mapped now: when one was
        first seen less than opaque, and when one was then first seen
        opaque (the fade's end)."""
        if self.opaque is not None:
            return
        mapped = set()
        for _, kind, window in self.log:
            if kind == "map":
                mapped.add(window)
            else:
                mapped.discard(window)
        for window in mapped:
            x, y, w, h = self.geometry.get(window, (0, 0, 0, 0))
            if w * h < 640 * 480:
                continue
            value = self.opacity(window)
            if value is None:
                continue
            if value < 0.999:
                if self.faded is None:
                    self.faded = now
            elif self.faded is not None:
                self.opaque = now

    def main_window(self):
        """The largest window that was mapped, when it is at least 640 x 480
        pixels (a start picture or a hint is smaller): (window, its last map
        in seconds, its rectangle), or None."""
        best = None
        for when, kind, window in self.log:
            if kind != "map" or window not in self.geometry:
                continue
            x, y, w, h = self.geometry[window]
            if w * h < 640 * 480:
                continue
            if best is None or w * h > best[2][2] * best[2][3]:
                best = (window, when, (x, y, w, h))
            elif window == best[0]:
                best = (window, when, best[2])
        return best

    def taken_away(self, until):
        """How often a window of at least 640 x 480 pixels that had been
        mapped was unmapped or destroyed before `until` seconds (the start
        picture, which goes under the main window, is smaller)."""
        mapped, n = set(), 0
        for when, kind, window in self.log:
            if when > until:
                break
            x, y, w, h = self.geometry.get(window, (0, 0, 0, 0))
            if w * h < 640 * 480:
                continue
            if kind == "map":
                mapped.add(window)
            elif window in mapped:
                mapped.discard(window)
                n += 1
        return n

    def close(self):
        self.x.XCloseDisplay(self.d)


class Keyboard:
    """Clicks and keys through the XTest extension."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.t = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.d = self.x.XOpenDisplay(display.encode())
        if not self.d:
            raise RuntimeError("cannot open display " + display)

    def click(self, x, y):
        self.t.XTestFakeMotionEvent(self.d, -1, x, y, 0)
        self.t.XTestFakeButtonEvent(self.d, 1, 1, 0)
        self.t.XTestFakeButtonEvent(self.d, 1, 0, 0)
        self.x.XFlush(self.d)

    def key(self, name):
        names = {".": "period", ",": "comma", "-": "minus", "\n": "Return"}
        code = self.x.XKeysymToKeycode(self.d, self.x.XStringToKeysym(names.get(name, name).encode()))
        self.t.XTestFakeKeyEvent(self.d, code, 1, 0)
        self.t.XTestFakeKeyEvent(self.d, code, 0, 0)
        self.x.XFlush(self.d)

    def select_all(self):
        ctrl = self.x.XKeysymToKeycode(self.d, self.x.XStringToKeysym(b"Control_L"))
        a = self.x.XKeysymToKeycode(self.d, self.x.XStringToKeysym(b"a"))
        self.t.XTestFakeKeyEvent(self.d, ctrl, 1, 0)
        self.t.XTestFakeKeyEvent(self.d, a, 1, 0)
        self.t.XTestFakeKeyEvent(self.d, a, 0, 0)
        self.t.XTestFakeKeyEvent(self.d, ctrl, 0, 0)
        self.x.XFlush(self.d)


def write_cookie(path):
    """A fresh MIT-MAGIC-COOKIE-1 in a new authority file of its own (mode
    0600), for any address and display number (family ffff): the server reads
    every entry of its file, and a client matches it whatever number the
    server picks. The cookie goes to xauth through a pipe, never on a command
    line that others could read."""
    cookie = secrets.token_hex(16)
    name = b"MIT-MAGIC-COOKIE-1".hex()
    line = "ffff 0000  0000  %04x %s %04x %s\n" % (len(name) // 2, name, len(cookie) // 2, cookie)
    subprocess.run(["xauth", "-q", "-f", path, "nmerge", "-"], input=line.encode(), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if os.stat(path).st_mode & 0o077:
        raise RuntimeError("the authority file is readable by others: " + path)


def connects(display, authority):
    """Whether a client that shows the cookies of `authority` (a file) gets a
    connection to the display."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    own = os.environ.get("XAUTHORITY")
    os.environ["XAUTHORITY"] = authority
    # The library's complaint about a refused client is expected here.
    sys.stderr.flush()
    saved = os.dup(2)
    quiet = os.open(os.devnull, os.O_WRONLY)
    os.dup2(quiet, 2)
    try:
        d = x.XOpenDisplay(display.encode())
    finally:
        os.dup2(saved, 2)
        os.close(saved)
        os.close(quiet)
        if own is None:
            del os.environ["XAUTHORITY"]
        else:
            os.environ["XAUTHORITY"] = own
    if d:
        x.XCloseDisplay(d)
    return bool(d)


def start_server(fbdir):
    """A server that takes only clients with its own access cookie (the
    authority file in fbdir): no other program on the machine can draw on
    the screen being timed. Returns the server, the display and the file."""
    authority = os.path.join(fbdir, "Xauthority")
    write_cookie(authority)
    r, w = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(w), "-auth", authority, "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT),
         "-nolisten", "tcp", "-fbdir", fbdir],
        pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    # The server writes its number and then the line's end, not always in one
    # write: closing the pipe after the number alone ends the server (it
    # cannot write the rest), which under load happened in most starts.
    written = b""
    while not written.endswith(b"\n") and len(written) < 64:
        chunk = os.read(r, 64)
        if not chunk:
            break
        written += chunk
    os.close(r)
    display = written.decode().strip()
    if not display:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    # A client without the cookie (an empty authority file) is refused, or
    # nothing is timed.
    if connects(":" + display, os.devnull):
        server.kill()
        server.wait()
        raise RuntimeError("the display :%s takes clients without its cookie" % display)
    return server, ":" + display, authority


class Watch:
    """What the screen showed while it was watched: the first and the last
    change of many tiles, and for each snapshot the tiles that then differed
    from the screen as it was at the start, so that a picture that was
    taken away again is not counted as shown."""

    def __init__(self, first_big, last_big, covered, taken):
        self.first_big, self.last_big = first_big, last_big
        self.covered = covered  # [(seconds, frozenset of tiles)]
        self.taken = taken  # [(seconds, tiles that went back to the start)]

    def stays_from(self, region=None, after=0.0):
        """The earliest snapshot (seconds) at or after `after` whose picture
        stays: many tiles of `region` (a set of tiles; the whole screen when
        None) differ from the start then, and no later snapshot shows many
        of them as they were at the start. None when none stays."""
        since = None
        later = None  # tiles that differ from the start in every later snapshot
        for when, tiles in reversed(self.covered):
            if region is not None:
                tiles = tiles & region
            later = tiles if later is None else later & tiles
            if when < after:
                break
            if len(tiles) >= MANY_TILES and len(tiles - later) < MANY_TILES:
                since = when
        return since


def watch(screen, since, settle, timeout, windows=None):
    """Watches until the screen holds still (no change of many tiles) for
    settle seconds; window events go to `windows` meanwhile, and then the
    screen holds still only once a main window has been mapped."""
    start = last = screen.snapshot()
    first_big = last_big = None
    covered, taken = set(), []
    history = []
    quiet_from = time.monotonic()
    while time.monotonic() - since < timeout:
        now = time.monotonic()
        shot = screen.snapshot()
        if windows is not None:
            windows.poll(now - since)
            windows.watch_fade(now - since)
        changed = screen.changed_tiles(last, shot)
        last = shot
        if changed:
            back = set()
            for tile in changed:
                if screen.tile_differs(start, shot, tile):
                    covered.add(tile)
                elif tile in covered:
                    covered.discard(tile)
                    back.add(tile)
            if len(back) >= MANY_TILES:
                taken.append((now - since, len(back)))
            history.append((now - since, frozenset(covered)))
        if len(changed) >= MANY_TILES:
            if first_big is None:
                first_big = now - since
            last_big = now - since
            quiet_from = now
        elif now - quiet_from >= settle and last_big is not None:
            if windows is None:
                break
            main = windows.main_window()
            if main is not None and now - since - main[1] >= settle:
                break
        time.sleep(0.002)
    return Watch(first_big, last_big, history, taken)


def tiles_of(rect, screen):
    """The tiles that lie wholly inside a rectangle (x, y, width, height)."""
    x, y, w, h = rect
    return {(ty, tx) for ty in range(screen.height // TILE) for tx in range(screen.width // TILE)
            if tx * TILE >= x and (tx + 1) * TILE <= x + w and ty * TILE >= y and (ty + 1) * TILE <= y + h}


def program_pid(proc):
    """The program's process: the one started, or under --wrap the first
    process below it that runs the program."""
    seen, todo = set(), [proc.pid]
    while todo:
        pid = todo.pop(0)
        try:
            if os.path.basename(os.readlink("/proc/%d/exe" % pid)) == "Veltaplan":
                return pid
        except OSError:
            pass
        seen.add(pid)
        for entry in os.listdir("/proc"):
            if entry.isdigit() and int(entry) not in seen:
                try:
                    stat = open("/proc/%s/stat" % entry).read()
                except OSError:
                    continue
                if int(stat.rpartition(")")[2].split()[1]) == pid:
                    todo.append(int(entry))
    return proc.pid


def memory(pid):
    """The program's peak and present resident memory (kB) and its threads."""
    status = open("/proc/%d/status" % pid).read()
    result = {}
    for key in ("VmHWM", "VmRSS", "Threads"):
        line = [l for l in status.splitlines() if l.startswith(key + ":")][0]
        result[key] = int(line.split()[1])
    return result


def one_run(args, root, program):
    fbdir = tempfile.mkdtemp(prefix="velta-screen.")
    server, display, authority = start_server(fbdir)
    # This script's own connections (the window watch, the keyboard) and the
    # program show the server's cookie.
    os.environ["XAUTHORITY"] = authority
    # Private settings, data and temporary folders: what is measured depends
    # neither on the user's settings nor on another running copy.
    private = {}
    for name, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"), ("TMPDIR", "tmp")):
        private[name] = os.path.join(fbdir, sub)
        os.mkdir(private[name])
    env = dict(os.environ, DISPLAY=display, XAUTHORITY=authority, VELTA_ROOT=root, **private)
    env.pop("QT_QPA_PLATFORM", None)
    proc = None
    windows = None
    try:
        try:
            screen = Screen(os.path.join(fbdir, "Xvfb_screen0"))
        except FileNotFoundError:
            # Another server took the display number first: a new server.
            return {"display_lost": True}
        try:
            windows = Windows(display)
        except RuntimeError:
            return {"display_lost": True}
        t0 = time.monotonic()
        log = open(os.path.join(fbdir, "program.log"), "wb")
        proc = subprocess.Popen(shlex.split(args.wrap) + [program], env=env, stdout=log, stderr=subprocess.STDOUT)
        seen = watch(screen, t0, args.settle, args.timeout, windows)
        drawn = seen.last_big
        if drawn is None:
            log.flush()
            with open(os.path.join(fbdir, "program.log"), "rb") as f:
                written = f.read().decode(errors="replace")
            if "could not connect to display" in written:
                return {"display_lost": True}
            sys.stderr.write("no change seen on the screen; the program wrote:\n" + written[-2000:] + "\n")
        # A picture counts as shown only once it stays: a window that is
        # drawn and then taken away again (unmapped, made anew) is shown when
        # it comes back for good.
        main = windows.main_window()
        result = {
            "first": seen.stays_from(),
            "mapped": main[1] if main else None,
            "shown": seen.stays_from(tiles_of(main[2], screen), main[1]) if main else None,
            "drawn": drawn,
            "opaque": windows.opaque if windows.opaque is not None else (main[1] if main else None),
            "unmapped": windows.taken_away(drawn if drawn is not None else args.timeout),
            "taken_away": len(seen.taken),
            "white": screen.white_block(),
        }
        if seen.taken:
            result["taken_at"] = [round(when * 1000) for when, _ in seen.taken]
        if args.events:
            result["events"] = ["%d %s %dx%d" % (when * 1000, kind, *windows.geometry.get(window, (0, 0, 0, 0))[2:])
                                for when, kind, window in windows.log]
        if args.save:
            screen.save_png(args.save)
        if args.mode == "launch" and args.resident_after and drawn is not None:
            # The memory the started program keeps, read at the same time
            # after launch in every run.
            time.sleep(max(0.0, t0 + args.resident_after - time.monotonic()))
            started = memory(program_pid(proc))
            result["VmRSS_start"], result["VmHWM_start"] = started["VmRSS"], started["VmHWM"]
        if args.mode == "typed" and drawn is not None:
            kb = Keyboard(display)
            for point in args.click.split(";"):
                x, y = (int(v) for v in point.split(","))
                kb.click(x, y)
                watch(screen, time.monotonic(), 0.5, 5)
            if args.save:
                screen.save_png(args.save.replace(".png", "-field.png"))
            kb.select_all()
            for ch in args.text:
                kb.key(ch)
            watch(screen, time.monotonic(), 0.3, 5)
            t1 = time.monotonic()
            kb.key("\n")
            updated = watch(screen, t1, args.settle, args.timeout).last_big
            result["typed"] = updated
            if args.save:
                screen.save_png(args.save.replace(".png", "-typed.png"))
        if args.mode == "printout" and drawn is not None:
            kb = Keyboard(display)
            x, y = (int(v) for v in args.click.split(","))
            bx, by = (int(v) for v in args.back.split(","))
            tab = (y // TILE, x // TILE)
            steps = args.prepare.split(";")
            for n, step in enumerate(steps):
                point, _, text = step.partition("=")
                px, py = (int(v) for v in point.split(","))
                before = screen.snapshot()
                kb.click(px, py)
                if n + 1 == len(steps) and not text:
                    # The last step shows the printout tab: it is clicked as
                    # soon as it is on screen, as a user may.
                    until = time.monotonic() + 10
                    while time.monotonic() < until and not screen.tile_differs(before, screen.snapshot(), tab):
                        time.sleep(0.002)
                    break
                watch(screen, time.monotonic(), 0.5, 10)
                if text:
                    kb.select_all()
                    for ch in text:
                        kb.key(ch)
                    kb.key("\n")
                    watch(screen, time.monotonic(), 0.5, 10)
            t1 = time.monotonic()
            kb.click(x, y)
            result["printout"] = watch(screen, t1, args.settle, args.timeout).last_big
            if args.save:
                screen.save_png(args.save.replace(".png", "-printout.png"))
            later = []
            for _ in range(args.again):
                kb.click(bx, by)
                watch(screen, time.monotonic(), args.settle, args.timeout)
                t1 = time.monotonic()
                kb.click(x, y)
                opened = watch(screen, t1, args.settle, args.timeout).last_big
                if opened is not None:
                    later.append(opened)
            result["printout_again"] = statistics.median(later) if later else None
            result["again_each"] = [round(v * 1000) for v in later]
        if args.mode == "editing" and drawn is not None:
            kb = Keyboard(display)
            steps = [step.partition("=") for step in args.edit.split(";")]
            px, py = (int(v) for v in args.click.split(","))
            t_edit = time.monotonic()
            until = t_edit + args.minutes * 60
            rounds = openings = 0
            trace = open(args.memory_log, "a") if args.memory_log else None

            def note(what):
                if trace:
                    m = memory(program_pid(proc))
                    trace.write("%.1f %s VmRSS %d VmHWM %d\n" % (time.monotonic() - t_edit, what, m["VmRSS"],
                                                                  m["VmHWM"]))
                    trace.flush()

            note("start")
            while time.monotonic() < until:
                for point, _, text in steps:
                    x, y = (int(v) for v in point.split(","))
                    kb.click(x, y)
                    watch(screen, time.monotonic(), 0.3, 10)
                    if text:
                        kb.select_all()
                        for ch in text.replace("#", str(5 + rounds % 20)):
                            kb.key(ch)
                        kb.key("\n")
                        watch(screen, time.monotonic(), 0.3, 10)
                rounds += 1
                note("round %d" % rounds)
                if args.printout_every and rounds % args.printout_every == 0:
                    # The round's verified result shows the printout tab:
                    # it is opened, and the next round leaves it again.
                    kb.click(px, py)
                    watch(screen, time.monotonic(), 0.3, 10)
                    openings += 1
                    note("printout %d" % openings)
            if args.save:
                screen.save_png(args.save.replace(".png", "-edited.png"))
            result.update(memory(program_pid(proc)))
            result["rounds"] = rounds
            result["openings"] = openings
            if args.idle:
                # Left alone on the design's page: what the program keeps.
                kb.click(*(int(v) for v in args.back.split(",")))
                watch(screen, time.monotonic(), 0.3, 10)
                time.sleep(args.idle)
                note("idle")
                result["VmRSS_idle"] = memory(program_pid(proc))["VmRSS"]
            if trace:
                trace.close()
        return result
    finally:
        if proc is not None:
            # Under --wrap the program ends first, and the wrapper is given
            # the time to write what it recorded.
            target = program_pid(proc)
            if target != proc.pid:
                try:
                    os.kill(target, signal.SIGTERM)
                except OSError:
                    pass
            else:
                proc.terminate()
            try:
                proc.wait(5 if target == proc.pid else 300)
            except subprocess.TimeoutExpired:
                proc.kill()
        if windows is not None:
            windows.close()
        server.terminate()
        server.wait()
        shutil.rmtree(fbdir, ignore_errors=True)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("mode", choices=["launch", "typed", "printout", "editing"])
    p.add_argument("--root", default=os.environ.get("VELTA_ROOT", "build/stage"))
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--settle", type=float, default=1.5, help="seconds the screen holds still to count as drawn")
    p.add_argument("--timeout", type=float, default=30)
    p.add_argument("--click", default="", help="X,Y of the field to type into, after other points to click first "
                   "(a page's tab), each as X,Y, separated by ';' (typed); X,Y of the printout tab (printout)")
    p.add_argument("--text", default="12.5", help="the value typed (typed)")
    p.add_argument("--prepare", default="459,74;165,182=12.5;794,161;560,74;350,130",
                   help="points clicked before the printout is opened, X,Y or X,Y=TEXT, separated by ';' "
                   "(printout; the default: the sample's loads tab, N_d = 12.5, an anchor, the results tab "
                   "and a verified result)")
    p.add_argument("--back", default="459,74", help="X,Y of the design's page clicked between openings (printout)")
    p.add_argument("--again", type=int, default=4, help="openings after the first per run (printout)")
    p.add_argument("--edit", default="459,74;165,182=#.5;794,161;560,74;350,130",
                   help="the points clicked in each round, X,Y or X,Y=TEXT ('#' a number that changes with the "
                   "round), separated by ';' (editing; the default: the loads tab, N_d, an anchor, the results "
                   "tab and a verified result)")
    p.add_argument("--minutes", type=float, default=5, help="how long to edit (editing)")
    p.add_argument("--printout-every", type=int, default=0,
                   help="opens the printout (--click) after every K-th round, left again by the next round; 0: "
                   "never (editing)")
    p.add_argument("--idle", type=float, default=0,
                   help="after editing, seconds left alone on the design's page (--back) before the resident "
                   "memory is read again (editing)")
    p.add_argument("--memory-log", default="", help="file to which the resident memory after each round and "
                   "each opening of the printout is appended (editing)")
    p.add_argument("--resident-after", type=float, default=0,
                   help="seconds after launch at which the resident memory is read (launch)")
    p.add_argument("--wrap", default="", help="a command the program is started under (a heap profiler: "
                   "'heaptrack -o FILE'); the memory is read from the program's own process")
    p.add_argument("--events", action="store_true", help="list the windows mapped, unmapped and destroyed")
    p.add_argument("--save", default="", help="PNG of the settled screen of the last run")
    args = p.parse_args()
    if args.mode == "typed" and not args.click:
        p.error("typed needs --click X,Y")
    if args.mode in ("printout", "editing") and not args.click:
        args.click = "660,74"  # the sample's printout tab
    root = os.path.abspath(args.root)
    program = os.path.join(root, "bin", "Veltaplan")
    results = []
    for n in range(args.runs):
        # A display number that another server on the machine took over
        # between its choice and the program's start: a new server.
        for _ in range(3):
            r = one_run(args, root, program)
            if not r.get("display_lost"):
                break
        if r.pop("display_lost", None):
            # Three servers lost their display before the program could be
            # timed: nothing was measured, which an empty result would hide.
            print("run %d: no display could be kept for the program (three servers lost it); not counted  "
                  "(load %s)" % (n + 1, os.getloadavg()[0]), flush=True)
            continue
        results.append(r)
        print("run %d: %s  (load %s)" % (n + 1, {k: (round(v * 1000) if isinstance(v, float) else v)
                                                 for k, v in r.items()}, os.getloadavg()[0]), flush=True)
    for key, label in (("first", "launch to the first picture of the program that stays"),
                       ("mapped", "launch to the main window mapped"),
                       ("shown", "launch to the main window's first picture that stays"),
                       ("drawn", "launch to view drawn"),
                       ("opaque", "launch to the main window at full opacity"),
                       ("typed", "Return to panel and view updated"),
                       ("printout", "click to printout drawn, first opening"),
                       ("printout_again", "click to printout drawn, later openings (median of each run's)")):
        values = [r[key] * 1000 for r in results if r.get(key) is not None]
        if values:
            print("%s: median %.0f ms (%.0f-%.0f), %d runs, load %.1f" %
                  (label, statistics.median(values), min(values), max(values), len(values), os.getloadavg()[0]))
    for key, label in (("VmRSS_start", "memory (VmRSS) after start"),
                       ("VmHWM_start", "peak memory (VmHWM) after start"),
                       ("VmHWM", "peak memory (VmHWM) after editing"), ("VmRSS", "memory (VmRSS) after editing"),
                       ("VmRSS_idle", "memory (VmRSS) after editing and --idle seconds left alone")):
        values = [r[key] for r in results if key in r]
        if values:
            print("%s: median %d kB (%d-%d), %d runs" % (label, statistics.median(values), min(values), max(values),
                                                          len(values)))
    unmapped = [r["unmapped"] for r in results if "unmapped" in r]
    if unmapped:
        print("windows unmapped or destroyed before the screen settled: %s (per run)" % unmapped)
    # A run whose display was lost three times has no screen to judge.
    whites = [r["white"] for r in results if "white" in r]
    if whites:
        print("largest white block on the settled screen: %d px (median)" % statistics.median(whites))
    return 0


if __name__ == "__main__":
    sys.exit(main())
