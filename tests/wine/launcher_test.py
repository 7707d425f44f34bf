#!/usr/bin/env python3
"""The real quarrow-launcher.exe under Wine, looked at and driven from outside.

Runs inside the harness (wine-run --host), which gives it a display of its
own (Xvfb with xcompmgr) and the Wine prefix: DISPLAY, WINEPREFIX and
QUARROW_WINE (the wine64 loader) are set. Each case starts the launcher as a
user starts it, finds its windows with the window lister (window-list.exe,
run in the same prefix: Wine's child windows have no X window of their
own), takes screenshots of the whole screen with xwd, and drives it with
real X input through xdotool.

    launcher_test.py <case> --launcher <exe> --window-list <exe> --source <dir> --out <dir> [options]

Cases: appearance, composition, drag, close, links, handoff, planted. A case that
cannot be checked on this display says why and exits with 77 (skipped). The exit status is 0 when
every check of the case held; each failed check is one line on the
standard error. Python's standard library only.
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zlib

SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080
WINDOW_WIDTH, WINDOW_HEIGHT = 1044, 616
# The browser control's rectangle in the overlay's client area.
PANEL = (353, 209, 353 + 650, 209 + 360)
# The six buttons: their normal image's resource symbol and their rectangle
# in the window, left to right and then the two at the top right.
BUTTONS = [
    ("IDB_HOME_NORMAL", (380, 162, 380 + 148, 162 + 44)),
    ("IDB_GUIDE_NORMAL", (540, 162, 540 + 148, 162 + 44)),
    ("IDB_FORUM_NORMAL", (699, 162, 699 + 148, 162 + 44)),
    ("IDB_SERVICE_NORMAL", (856, 162, 856 + 148, 162 + 44)),
    ("IDB_MIN_NORMAL", (950, 22, 950 + 33, 22 + 33)),
    ("IDB_CLOSE_NORMAL", (990, 22, 990 + 33, 22 + 33)),
]
CAPTION = "Quarrow 微端"
WEB_BROWSER_WINDOW_CLASS = "Shell Embedding"


class Failures:
    def __init__(self):
        self.lines = []

    def check(self, condition, message):
        if not condition:
            self.lines.append(message)
        return condition

    def report(self):
        for line in self.lines:
            print("FAILED: " + line, file=sys.stderr)
        return 1 if self.lines else 0


# ---- pictures: PNG files (the artwork) and XWD screenshots


class Picture:
    """Straight-alpha RGBA pixels, row by row."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def at(self, x, y):
        return self.pixels[y * self.width + x]

    def write_png(self, path):
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)
            for r, g, b, a in self.pixels[y * self.width:(y + 1) * self.width]:
                rows += bytes((r, g, b, a))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 6))
                      + chunk(b"IEND", b""))


def read_png(path):
    """Reads an 8-bit, non-interlaced grey, RGB, palette or RGBA PNG file."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is not a PNG file")
    pos, idat, palette, alpha = 8, b"", None, None
    width = height = colour = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace:
                raise ValueError(path + ": only 8-bit, non-interlaced PNG files are read here")
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alpha = body
        elif kind == b"IDAT":
            idat += body
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    pixels = []
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
        for x in range(width):
            v = line[x * channels:(x + 1) * channels]
            if colour == 6:
                pixels.append(tuple(v))
            elif colour == 2:
                pixels.append((v[0], v[1], v[2], 255))
            elif colour == 0:
                pixels.append((v[0], v[0], v[0], 255))
            elif colour == 4:
                pixels.append((v[0], v[0], v[0], v[1]))
            else:
                r, g, b = palette[v[0]]
                a = alpha[v[0]] if alpha is not None and v[0] < len(alpha) else 255
                pixels.append((r, g, b, a))
        previous = line
    return Picture(width, height, pixels)


def screenshot(path=None, window=None):
    """The whole screen, or one X window's own contents, through xwd (a TrueColor ZPixmap of 24 or 32 bits per
    pixel; a 32-bit window's alpha is its top byte)."""
    target = ["-id", window] if window else ["-root"]
    data = subprocess.run(["xwd", "-silent"] + target, check=True, stdout=subprocess.PIPE).stdout
    fields = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format, depth = fields[0], fields[1], fields[2], fields[3]
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    colour_count = fields[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError("unexpected xwd image (version %d, format %d, %d bits)" % (version, pixmap_format,
                                                                                      bits_per_pixel))
    start = header_size + colour_count * 12

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    size = bits_per_pixel // 8
    pixels = []
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * size]
        for x in range(0, width * size, size):
            p = int.from_bytes(row[x:x + size], "little" if byte_order == 0 else "big")
            alpha = (p >> 24) & 0xFF if depth == 32 else 255
            pixels.append(((p & red_mask) >> rs, (p & green_mask) >> gs, (p & blue_mask) >> bs, alpha))
    picture = Picture(width, height, pixels)
    if path:
        picture.write_png(path)
    return picture


def over(art, desktop):
    """A straight-alpha pixel composed over an opaque one."""
    a = art[3]
    return tuple((art[i] * a + desktop[i] * (255 - a) + 127) // 255 for i in range(3)) + (255,)


def difference(a, b):
    return max(abs(a[i] - b[i]) for i in range(3))


# ---- the launcher and its windows


class Window:
    def __init__(self, depth, hwnd, pid, rect, visible, control_id, class_name, title):
        self.depth, self.hwnd, self.pid, self.rect = depth, hwnd, pid, rect
        self.visible, self.control_id, self.class_name, self.title = visible, control_id, class_name, title
        self.children = []

    def descendants(self):
        for child in self.children:
            yield child
            yield from child.descendants()

    def __repr__(self):
        return "%s %r %r" % (self.class_name, self.title, self.rect)


class WindowList:
    """The window lister, one process answering requests on a pipe."""

    def __init__(self, wine, exe, log):
        self.process = subprocess.Popen([wine, exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log)

    def top_levels(self):
        self.process.stdin.write(b"list\n")
        self.process.stdin.flush()
        windows, stack = [], []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("the window lister ended")
            text = line.decode("utf-8", "replace").rstrip("\r\n")
            if text == ".":
                return windows
            head, _, title = text.partition("\t")
            parts = head.split(" ", 9)
            depth = int(parts[0])
            w = Window(depth, parts[1], int(parts[2]), tuple(int(v) for v in parts[3:7]), parts[7] == "1",
                       int(parts[8]), parts[9], title)
            del stack[depth:]
            if depth == 0:
                windows.append(w)
            else:
                stack[-1].children.append(w)
            stack.append(w)

    def close(self):
        try:
            self.process.stdin.close()
            self.process.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()


def wait_until(condition, timeout=30.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            return value
        time.sleep(interval)


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def click(x, y):
    xdotool("mousemove", "--sync", x, y)
    xdotool("click", 1)


def centre(rect):
    return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)


def inside(rect, x, y):
    return rect[0] <= x < rect[2] and rect[1] <= y < rect[3]


def offset(rect, dx, dy):
    return (rect[0] + dx, rect[1] + dy, rect[2] + dx, rect[3] + dy)


def x_windows():
    """The root's child windows, top first, as (id, name, width, height) from xwininfo."""
    text = subprocess.run(["xwininfo", "-root", "-children"], check=True, stdout=subprocess.PIPE).stdout.decode(
        "utf-8", "replace")
    found = []
    for line in text.splitlines():
        m = re.match(r'\s+(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)):.*?\s(\d+)x(\d+)[+-]', line)
        if m:
            found.append((m.group(1), m.group(2) or "", int(m.group(3)), int(m.group(4))))
    return found


def x_pair(back, fore):
    """The X windows of the background and the overlay (matched by their titles), top first: (id, which)."""
    pair = []
    for wid, name, width, height in x_windows():
        if (width, height) != (WINDOW_WIDTH, WINDOW_HEIGHT):
            continue
        if name == back.title and name != fore.title:
            pair.append((wid, "background"))
        elif name == fore.title and name != back.title:
            pair.append((wid, "overlay"))
    return pair


def resource_file(source, symbol):
    """The image file that res/launcher.rc names for a resource symbol."""
    entry = re.compile(r"^" + symbol + r"\s+PNG\s+\"images/([^\"]+)\"")
    with open(os.path.join(source, "res", "launcher.rc"), encoding="utf-8") as rc:
        for line in rc:
            m = entry.match(line)
            if m:
                return os.path.join(source, "res", "images", m.group(1))
    raise LookupError(symbol + " is not in res/launcher.rc")


def windows_path(path):
    """A Unix path as Wine's Z: drive names it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Launcher:
    """One run of the launcher: its process, its windows, its log."""

    def __init__(self, args, extra_env=None):
        self.args = args
        self.wine = os.environ["QUARROW_WINE"]
        self.out = args.out
        os.makedirs(self.out, exist_ok=True)
        self.log_path = os.path.join(self.out, "launcher.log")
        self.log = open(self.log_path, "wb")
        env = dict(os.environ)
        env.update(extra_env or {})
        # The launcher runs from a folder of its own, never from its
        # executable's folder: nothing may be run from the current directory.
        self.cwd = os.path.join(self.out, "cwd")
        os.makedirs(self.cwd, exist_ok=True)
        self.process = subprocess.Popen([self.wine, args.launcher], cwd=self.cwd, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.lister = WindowList(self.wine, args.window_list, self.log)
        self.pid = None

    def running(self):
        return self.process.poll() is None

    def log_text(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def windows(self):
        """The launcher's visible top-level windows, each with its children."""
        found = []
        for w in self.lister.top_levels():
            if self.pid is not None and w.pid != self.pid:
                continue
            if self.pid is None and not w.class_name.startswith("#32770"):
                continue
            found.append(w)
        return found

    def pair(self):
        """The background window and the overlay: the two dialogs of the launcher's size, the overlay the one
        with the buttons."""
        dialogs = [w for w in self.windows() if w.class_name == "#32770"
                   and w.rect[2] - w.rect[0] == WINDOW_WIDTH and w.rect[3] - w.rect[1] == WINDOW_HEIGHT]
        if len(dialogs) != 2:
            return None
        dialogs.sort(key=lambda w: len(w.children))
        back, fore = dialogs
        if self.pid is None:
            self.pid = back.pid
        return back, fore

    def up(self, failures, timeout=60):
        """Waits until both windows are there and the background shows its artwork."""
        pair = wait_until(self.pair, timeout)
        if not failures.check(self.running(), "the launcher ended while starting:\n" + self.log_text()):
            return None
        if not failures.check(pair, "the launcher did not show its two windows within %d s:\n%s" %
                              (timeout, self.log_text())):
            return None
        time.sleep(1.0)
        pair = self.pair()
        if pair:
            self.raise_overlay(*pair)
        return pair

    def raise_overlay(self, back, fore):
        """Workaround for Wine 8: the background's first UpdateLayeredWindow gives it a new 32-bit X window,
        which X maps above everything, and Wine does not restack its owned overlay above it again (Win32 has the
        overlay on top). Until Wine restacks, the test raises the overlay's X window itself and says so."""
        stacked = x_pair(back, fore)
        if len(stacked) == 2 and stacked[0][1] == "background":
            overlay = [wid for wid, which in stacked if which == "overlay"][0]
            print("NOTE: Wine left the background's X window above the overlay's; the test raises the overlay",
                  file=sys.stderr)
            xdotool("windowraise", overlay)
            wait_until(lambda: x_pair(back, fore)[:1] == [(overlay, "overlay")], 5)

    def stop(self):
        self.lister.close()
        if self.running():
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


# ---- the cases


def case_appearance(args, failures):
    launcher = Launcher(args)
    try:
        pair = launcher.up(failures)
        if not pair:
            return
        back, fore = pair
        # The artwork's size, centred on the screen; the overlay on the
        # same rectangle.
        left, top = (SCREEN_WIDTH - WINDOW_WIDTH) // 2, (SCREEN_HEIGHT - WINDOW_HEIGHT) // 2
        failures.check(back.rect == (left, top, left + WINDOW_WIDTH, top + WINDOW_HEIGHT),
                       "the background window is at %r, not centred at (%d, %d)" % (back.rect, left, top))
        failures.check(fore.rect == back.rect, "the overlay is at %r, the background at %r" % (fore.rect, back.rect))
        # The overlay is above the background (the lister gives the
        # top-level windows in z-order, the top first).
        order = [w.hwnd for w in launcher.windows()]
        failures.check(order.index(fore.hwnd) < order.index(back.hwnd), "the background is above the overlay")
        ox, oy = back.rect[0], back.rect[1]

        # The six buttons are the overlay's children at their rectangles.
        for symbol, rect in BUTTONS:
            want = offset(rect, fore.rect[0], fore.rect[1])
            match = [c for c in fore.children if c.rect == want and c.visible]
            failures.check(match, "no visible child window of the overlay at %r for %s (children: %r)" %
                           (rect, symbol, fore.children))

        # The browser control's window sits on the panel.
        panel = offset(PANEL, fore.rect[0], fore.rect[1])
        control = [w for w in fore.descendants() if w.rect == panel and w.class_name == WEB_BROWSER_WINDOW_CLASS]
        failures.check(control, "no %s window at %r in the overlay (descendants: %r)" %
                       (WEB_BROWSER_WINDOW_CLASS, PANEL, list(fore.descendants())))

        # On the X screen too the overlay is above the background (once
        # the test has raised it, see Launcher.raise_overlay).
        stacked = x_pair(back, fore)
        if failures.check(len(stacked) == 2, "the two windows' X windows are not found: %r" % x_windows()):
            failures.check(stacked[0][1] == "overlay",
                           "on the X screen the background's window is above the overlay's (Win32 has it below), "
                           "so the overlay and its buttons are hidden and clicks reach the background")

        # What each window shows of its own: the background its artwork
        # with per-pixel alpha (premultiplied, as UpdateLayeredWindow takes
        # it), the overlay each button's normal image pixel for pixel.
        art = read_png(resource_file(args.source, "IDB_BACKGROUND"))
        failures.check((art.width, art.height) == (WINDOW_WIDTH, WINDOW_HEIGHT), "the artwork is not 1044 x 616")
        if len(stacked) == 2:
            ids = dict((which, wid) for wid, which in stacked)
            own = screenshot(os.path.join(args.out, "background-window.png"), ids["background"])
            wrong, first = 0, None
            for y in range(WINDOW_HEIGHT):
                for x in range(WINDOW_WIDTH):
                    r, g, b, a = art.at(x, y)
                    expected = ((r * a + 127) // 255, (g * a + 127) // 255, (b * a + 127) // 255, a)
                    shown = own.at(x, y)
                    if max(abs(shown[i] - expected[i]) for i in range(4)) > 1:
                        wrong += 1
                        first = first or "at (%d, %d) %r instead of %r" % (x, y, shown, expected)
            failures.check(wrong == 0, "%d pixels of the background window are not the premultiplied artwork; "
                           "first %s" % (wrong, first))
            surface = screenshot(os.path.join(args.out, "overlay-window.png"), ids["overlay"])
            for symbol, rect in BUTTONS:
                image = read_png(resource_file(args.source, symbol))
                if not failures.check((image.width, image.height) == (rect[2] - rect[0], rect[3] - rect[1]),
                                      symbol + " is not the size of its button"):
                    continue
                wrong, first = 0, None
                for y in range(image.height):
                    for x in range(image.width):
                        shown = surface.at(rect[0] + x, rect[1] + y)
                        if difference(shown, image.at(x, y)) > 0:
                            wrong += 1
                            first = first or "at (%d, %d): %r instead of %r" % (x, y, shown[:3], image.at(x, y)[:3])
                failures.check(wrong == 0, "%s: %d pixels of the overlay differ from its image; first %s" %
                               (symbol, wrong, first))
        failures.check(launcher.running(), "the launcher ended:\n" + launcher.log_text())
    finally:
        launcher.stop()


SKIPPED = 77


def case_composition(args, failures):
    """The screen: the artwork over the desktop outside the panel and the buttons, the buttons' images on top."""
    launcher = Launcher(args)
    try:
        pair = launcher.up(failures)
        if not pair:
            return None
        back, fore = pair
        ox, oy = back.rect[0], back.rect[1]
        shot = screenshot(os.path.join(args.out, "launcher-under-wine.png"))
        art = read_png(resource_file(args.source, "IDB_BACKGROUND"))
        desktop = shot.at(5, 5)
        failures.check(art.at(2, 2)[3] == 0, "the artwork's corner is meant to be transparent")
        # The overlay is filled with its colour key (black) wherever it has
        # no control; a screen that shows that black over transparent
        # artwork shows the colour key not applied, which Wine 8 does not do
        # on this display (a bare window with LWA_COLORKEY shows the same).
        if shot.at(ox + 2, oy + 2)[:3] == (0, 0, 0) and desktop[:3] != (0, 0, 0):
            print("SKIPPED: Wine does not apply the overlay's colour key (LWA_COLORKEY) on this display: its black "
                  "covers the desktop where the artwork is transparent; see %s" % os.path.join(
                      args.out, "launcher-under-wine.png"), file=sys.stderr)
            return SKIPPED
        counts = {"transparent": [0, None], "translucent": [0, None], "opaque": [0, None]}
        translucent = 0
        for y in range(WINDOW_HEIGHT):
            for x in range(WINDOW_WIDTH):
                if inside(PANEL, x, y) or any(inside(r, x, y) for _, r in BUTTONS):
                    continue
                a = art.at(x, y)
                expected = over(a, desktop)
                shown = shot.at(ox + x, oy + y)
                kind = "transparent" if a[3] == 0 else ("opaque" if a[3] == 255 else "translucent")
                if kind == "translucent":
                    translucent += 1
                # Two roundings (premultiplying, then composing) apart.
                tolerance = 2 if kind == "translucent" else 0
                if difference(shown, expected) > tolerance:
                    counts[kind][0] += 1
                    if counts[kind][1] is None:
                        counts[kind][1] = "at (%d, %d) the screen shows %r instead of %r" % (x, y, shown[:3],
                                                                                           expected[:3])
        failures.check(translucent > 0, "the artwork has no translucent pixels to look at")
        for kind, (count, first) in counts.items():
            failures.check(count == 0, "%d %s artwork pixels are wrong; first %s" % (count, kind, first))
        for symbol, rect in BUTTONS:
            image = read_png(resource_file(args.source, symbol))
            wrong, first = 0, None
            for y in range(image.height):
                for x in range(image.width):
                    shown = shot.at(ox + rect[0] + x, oy + rect[1] + y)
                    if difference(shown, image.at(x, y)) > 0:
                        wrong += 1
                        first = first or "at (%d, %d): %r instead of %r" % (x, y, shown[:3], image.at(x, y)[:3])
            failures.check(wrong == 0, "%s: %d pixels on the screen differ from its image; first %s" %
                           (symbol, wrong, first))
        return None
    finally:
        launcher.stop()


def case_drag(args, failures):
    launcher = Launcher(args)
    try:
        pair = launcher.up(failures)
        if not pair:
            return
        back, _ = pair
        start = back.rect
        # An opaque pixel of the artwork, away from the buttons and the
        # panel: the overlay lets the press through to the background.
        grip = (100, 300)
        art = read_png(resource_file(args.source, "IDB_BACKGROUND"))
        failures.check(art.at(*grip)[3] == 255, "the grip point is meant to be opaque artwork")
        dx, dy = -130, 90
        x0, y0 = start[0] + grip[0], start[1] + grip[1]
        xdotool("mousemove", "--sync", x0, y0)
        xdotool("mousedown", 1)
        for step in range(1, 11):
            xdotool("mousemove", "--sync", x0 + dx * step // 10, y0 + dy * step // 10)
            time.sleep(0.05)
        xdotool("mouseup", 1)
        moved = offset(start, dx, dy)
        pair = wait_until(lambda: (lambda p: p if p and p[0].rect == moved and p[1].rect == moved else None)(
            launcher.pair()), 10)
        last = launcher.pair()
        failures.check(pair, "after the drag the windows are at %r, not at %r" %
                       ([w.rect for w in last] if last else None, moved))
        failures.check(launcher.running(), "the launcher ended:\n" + launcher.log_text())
    finally:
        launcher.stop()


def message_box(launcher):
    for w in launcher.windows():
        if w.class_name == "#32770" and w.title == CAPTION:
            return w
    return None


def box_button(box, names):
    for c in box.children:
        if c.class_name == "Button" and c.title.replace("&", "") in names:
            return c
    return None


def case_close(args, failures):
    launcher = Launcher(args)
    try:
        pair = launcher.up(failures)
        if not pair:
            return
        back, _ = pair
        close = centre(offset(BUTTONS[5][1], back.rect[0], back.rect[1]))

        def answer(names):
            click(*close)
            box = wait_until(lambda: message_box(launcher), 15)
            if not box:
                return False
            button = box_button(box, names)
            if not failures.check(button, "the confirmation has no %s button: %r" % (names[0], box.children)):
                return False
            time.sleep(0.5)
            screenshot(os.path.join(args.out, "confirmation.png"))
            click(*centre(button.rect))
            return True

        if not failures.check(answer(("Cancel",)), "the close button brought no confirmation"):
            return
        failures.check(wait_until(lambda: not message_box(launcher), 10), "Cancel did not close the confirmation")
        failures.check(launcher.running() and launcher.pair(), "after Cancel the launcher is not there as it was")
        if not failures.check(answer(("OK",)), "the close button brought no confirmation the second time"):
            return
        ended = wait_until(lambda: not launcher.running(), 20)
        failures.check(ended, "OK did not end the program")
        if ended:
            failures.check(launcher.process.returncode == 0,
                           "the program ended with status %d:\n%s" % (launcher.process.returncode, launcher.log_text()))
    finally:
        launcher.stop()


def case_links(args, failures):
    record = os.path.join(args.out, "browser-record")
    if os.path.exists(record):
        os.remove(record)
    # The user's browser, as xdg-open finds it in $BROWSER: records the
    # address it is asked to open.
    browser = os.path.join(args.out, "browser")
    with open(browser, "w") as f:
        f.write("#!/bin/sh\n# Stands for the user's browser: records the address it is asked to open.\n"
                "printf '%%s\\n' \"$1\" >> '%s'\n" % record)
    os.chmod(browser, 0o755)
    launcher = Launcher(args, {"BROWSER": browser})
    try:
        pair = launcher.up(failures)
        if not pair:
            return
        back, _ = pair
        links = [
            (BUTTONS[0][1], "%s://%s/games/vadmo/" % (args.scheme, args.game_host)),
            (BUTTONS[1][1], "%s://%s/games/vadmo/raid/" % (args.scheme, args.game_host)),
            (BUTTONS[2][1], "https://%s/?_wv=%s&k=%s" % (args.chat_host, args.chat_wv, args.chat_k)),
            (BUTTONS[3][1], "%s://%s/kf/" % (args.scheme, args.web_host)),
        ]

        def recorded():
            if not os.path.exists(record):
                return []
            with open(record) as f:
                return f.read().splitlines()

        expected = []
        for rect, address in links:
            click(*centre(offset(rect, back.rect[0], back.rect[1])))
            expected.append(address)
            # One at a time, so that the record's order is the clicks'.
            if not failures.check(wait_until(lambda: len(recorded()) >= len(expected), 30),
                                  "no browser was started for %s:\n%s" % (address, launcher.log_text())):
                return
        failures.check(recorded() == expected, "the browser was asked for %r, not %r" % (recorded(), expected))
        failures.check(launcher.running() and launcher.pair(), "the launcher is not there as it was")
    finally:
        launcher.stop()


def read_record(path):
    """The recording loader's record: each key's values in order, hex-decoded where the loader wrote hex."""
    values = {}
    with open(path, "rb") as f:
        for line in f.read().decode("ascii", "replace").splitlines():
            key, _, value = line.partition("=")
            values.setdefault(key, []).append(value)
    return values


def unhex(text):
    return bytes.fromhex(text).decode("utf-8", "replace")


def case_handoff(args, failures):
    # The hand-off build's start address is a login address: the real
    # WebBrowser control raises BeforeNavigate2 for it at start-up, and the
    # launcher hands the login to the recording loader beside it and ends.
    record = os.path.join(args.out, "loader-record")
    launcher = Launcher(args, {"QUARROW_RECORD_FILE": windows_path(record)})
    try:
        got = wait_until(lambda: os.path.exists(record), 60)
        failures.check(got, "no loader was started:\n" + launcher.log_text())
        ended = wait_until(lambda: not launcher.running(), 30)
        failures.check(ended, "the launcher did not end after the hand-off")
        if ended:
            failures.check(launcher.process.returncode == 0, "the launcher ended with status %d" %
                           launcher.process.returncode)
        if not got:
            return
        # Another start would have come by now.
        time.sleep(1.0)
        with open(record + ".starts") as f:
            starts = f.read().split()
        failures.check(len(starts) == 1, "the loader was started %d times" % len(starts))
        values = read_record(record)
        arguments = [unhex(v) for v in values.get("arg", [])]
        command_line = unhex(values.get("cmdline", [""])[0])
        expected = '"quilbyLoader.exe" ' + args.expected_command_line
        failures.check(command_line == expected, "the loader's command line is %r, not %r" % (command_line, expected))
        failures.check(arguments[1:] == [args.expected_command_line],
                       "the loader's arguments are %r" % arguments)
        beside = os.path.join(os.path.dirname(os.path.abspath(args.launcher)), "quilbyLoader.exe")
        exe = unhex(values.get("exe", [""])[0])
        failures.check(exe.lower() == windows_path(beside).lower(),
                       "the loader that ran is %r, not the one beside the launcher (%r)" % (exe, windows_path(beside)))
    finally:
        launcher.stop()


# System libraries that a program, or what it calls, may load by name and
# that are not KnownDLLs (Windows would look for them in the program's
# folder first, unless told otherwise).
PLANTED = ["apphelp", "bcrypt", "comctl32", "crypt32", "cryptbase", "dbghelp", "dwmapi", "gdiplus", "ieframe",
           "iertutil", "jscript", "mpr", "mshtml", "msimg32", "netapi32", "oleacc", "profapi", "propsys", "riched20",
           "secur32", "shcore", "shdocvw", "sspicli", "textshaping", "urlmon", "userenv", "uxtheme", "version",
           "windowscodecs", "winhttp", "wininet", "winmm"]


def imports(objdump, exe):
    """The library names of an executable's import table, lower case."""
    text = subprocess.run([objdump, "-p", exe], check=True, stdout=subprocess.PIPE).stdout.decode("ascii", "replace")
    return sorted(m.group(1).lower() for m in re.finditer(r"DLL Name: (\S+)", text))


def plant(folder, exe, library, names):
    """A folder with a copy of the program and the marker library under each of the names."""
    os.makedirs(folder)
    copy = os.path.join(folder, os.path.basename(exe))
    shutil.copy(exe, copy)
    for name in names:
        shutil.copy(library, os.path.join(folder, name + ".dll"))
    return copy


def planted_loads(folder):
    """The marker libraries' records in a folder: {name: [lines]}."""
    found = {}
    for entry in sorted(os.listdir(folder)):
        if entry.endswith(".dll.loaded"):
            with open(os.path.join(folder, entry), encoding="utf-8", errors="replace") as f:
                found[entry[:-len(".dll.loaded")]] = f.read().splitlines()
    return found


def prefer_native(names):
    """WINEDLLOVERRIDES that makes Wine take a copy beside the program first, as Windows does for a library that
    is not a KnownDLL."""
    current = os.environ.get("WINEDLLOVERRIDES", "")
    return (current + ";" if current else "") + ",".join(names) + "=n,b"


def case_planted(args, failures):
    """A copy of a system library planted beside the launcher is never loaded, whatever Wine is told to prefer."""
    launcher_imports = imports(args.objdump, args.launcher)
    bare_imports = imports(args.objdump, args.imports_only)
    if not failures.check(bare_imports == launcher_imports,
                          "the program that shows Wine's own loads imports %r, the launcher %r" %
                          (bare_imports, launcher_imports)):
        return
    planted_names = [n for n in PLANTED if n + ".dll" not in launcher_imports]
    failures.check(planted_names == PLANTED, "the launcher imports %r" %
                   [n for n in PLANTED if n + ".dll" in launcher_imports])

    # What Wine loads from the program's folder on its own while it starts
    # a program with these imports: its own libraries' imports, which on
    # Windows are KnownDLLs whose imports come from the system folder.
    wine = os.environ["QUARROW_WINE"]
    bare_folder = os.path.join(args.out, "imports-only")
    bare = plant(bare_folder, args.imports_only, args.planted_library, PLANTED)
    env = dict(os.environ, WINEDLLOVERRIDES=prefer_native(PLANTED))
    with open(os.path.join(args.out, "imports-only.log"), "wb") as log:
        subprocess.run([wine, bare], cwd=args.out, env=env, stdout=log, stderr=subprocess.STDOUT, timeout=120)
    wines_own = sorted(planted_loads(bare_folder))
    if wines_own:
        print("NOTE: Wine itself loads %s from the program's folder before any code of the program runs (imports "
              "of its own libraries, which on Windows are KnownDLLs); they are not planted beside the launcher" %
              ", ".join(n + ".dll" for n in wines_own), file=sys.stderr)
    names = [n for n in PLANTED if n not in wines_own]

    # The launcher from a folder of its own, like a download folder, with
    # the rest planted beside it; Wine lists every library it loads.
    folder = os.path.join(args.out, "downloads")
    exe = plant(folder, args.launcher, args.planted_library, names)
    run = argparse.Namespace(**vars(args))
    run.launcher = exe
    launcher = Launcher(run, {"WINEDLLOVERRIDES": prefer_native(names), "WINEDEBUG": "+pid,+loaddll"})
    try:
        pair = launcher.up(failures)
        if not pair:
            return
        back, fore = pair
        # The browser control is up: COM, the control and its document
        # have loaded what they load.
        panel = offset(PANEL, fore.rect[0], fore.rect[1])
        failures.check(wait_until(lambda: [w for p in [launcher.pair()] if p for w in p[1].descendants()
                                           if w.rect == panel and w.class_name == WEB_BROWSER_WINDOW_CLASS], 30),
                       "the browser control did not appear")
        time.sleep(2.0)
        # The confirmation's message box, then the end through OK.
        click(*centre(offset(BUTTONS[5][1], back.rect[0], back.rect[1])))
        box = wait_until(lambda: message_box(launcher), 15)
        if failures.check(box, "the close button brought no confirmation"):
            ok = box_button(box, ("OK",))
            if failures.check(ok, "the confirmation has no OK button"):
                time.sleep(0.5)
                click(*centre(ok.rect))
                failures.check(wait_until(lambda: not launcher.running(), 20), "OK did not end the program")
    finally:
        launcher.stop()

    for name, lines in planted_loads(folder).items():
        for line in lines:
            failures.check(False, "%s.dll planted beside the launcher was loaded: %s" % (name, line))
    # Wine's own list of what the launcher's process loaded, and from where.
    with open(launcher.log_path, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    pid = None
    loaded = []
    for m in re.finditer(r'^([0-9a-f]+):[0-9a-f]+:trace:loaddll:build_module Loaded L"(.*?)" at \S+: (\w+)', text,
                         re.M):
        path = m.group(2).replace("\\\\", "\\")
        if pid is None and path.lower().endswith("\\" + os.path.basename(exe).lower()):
            pid = m.group(1)
        if m.group(1) == pid:
            loaded.append((path, m.group(3)))
    with open(os.path.join(args.out, "loaded-libraries.txt"), "w") as f:
        for path, kind in loaded:
            f.write("%s %s\n" % (kind, path))
    failures.check(loaded, "Wine listed no library the launcher loaded")
    here = windows_path(folder).lower() + "\\"
    for path, kind in loaded[1:]:
        failures.check(not path.lower().startswith(here), "the launcher loaded %s (%s) from its own folder" %
                       (path, kind))


CASES = {"appearance": case_appearance, "composition": case_composition, "drag": case_drag, "close": case_close, "links": case_links,
         "handoff": case_handoff, "planted": case_planted}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--window-list", required=True)
    parser.add_argument("--source", required=True, help="the source tree (for res/launcher.rc and the images)")
    parser.add_argument("--out", required=True)
    parser.add_argument("--scheme", default="https", choices=["https", "http"])
    parser.add_argument("--web-host", default="www.quarrow.example")
    parser.add_argument("--game-host", default="game.quarrow.example")
    parser.add_argument("--chat-host", default="chat.quarrow.example")
    parser.add_argument("--chat-wv", default="1027")
    parser.add_argument("--chat-k", default="quarrow-players")
    parser.add_argument("--expected-command-line", default="")
    parser.add_argument("--planted-library", help="the marker library (planted)")
    parser.add_argument("--imports-only", help="the program with the launcher's imports that does nothing (planted)")
    parser.add_argument("--objdump", help="MinGW's objdump (planted)")
    args = parser.parse_args()
    if os.path.isdir(args.out):
        shutil.rmtree(args.out)
    os.makedirs(args.out)
    for variable in ("DISPLAY", "WINEPREFIX", "QUARROW_WINE"):
        if variable not in os.environ:
            print("launcher_test.py runs inside tests/wine/wine-run --host; %s is not set" % variable,
                  file=sys.stderr)
            return 2
    failures = Failures()
    # The pointer rests away from where the launcher will be.
    xdotool("mousemove", 5, 5)
    outcome = CASES[args.case](args, failures)
    status = failures.report()
    # A case that cannot be checked here says why and is reported skipped,
    # unless something it did check failed.
    return outcome if outcome == SKIPPED and status == 0 else status


if __name__ == "__main__":
    sys.exit(main())
