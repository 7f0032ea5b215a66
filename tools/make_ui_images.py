#!/usr/bin/env python3
"""Draws the window chrome images and the window icon as PNG files.

    python3 tools/make_ui_images.py            # writes pack/assets/ui/*.png and the icon

Plain Python (zlib for the PNG stream): anti-aliased shapes from signed distances,
composited with straight alpha. The colours follow the program's theme.
"""
import math
import os
import struct
import zlib

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
UI_DIR = os.path.join(TOP, "pack", "assets", "ui")
ICON_PATH = os.path.join(TOP, "src", "shell", "resources", "icon.png")


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def blend(self, x, y, colour, coverage):
        """Paints `colour` (r, g, b, a in 0..255) over pixel (x, y) at `coverage`."""
        if coverage <= 0.0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        a = min(coverage, 1.0) * colour[3] / 255.0
        p = self.px[y * self.width + x]
        out_a = a + p[3] * (1.0 - a)
        if out_a <= 0.0:
            return
        for i in range(3):
            p[i] = (colour[i] * a + p[i] * p[3] * (1.0 - a)) / out_a
        p[3] = out_a

    def erase(self, x, y, coverage):
        if 0 <= x < self.width and 0 <= y < self.height and coverage > 0.0:
            p = self.px[y * self.width + x]
            p[3] *= 1.0 - min(coverage, 1.0)

    def shape(self, bounds, distance, paint):
        """Calls paint(x, y, coverage) over `bounds` for the signed distance field."""
        x0, y0, x1, y1 = bounds
        for y in range(max(0, int(y0) - 1), min(self.height, int(math.ceil(y1)) + 1)):
            for x in range(max(0, int(x0) - 1), min(self.width, int(math.ceil(x1)) + 1)):
                cov = 0.5 - distance(x + 0.5, y + 0.5)
                if cov > 0.0:
                    paint(x, y, min(cov, 1.0))

    def png(self):
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)
            for x in range(self.width):
                p = self.px[y * self.width + x]
                rows.extend(int(round(max(0.0, min(255.0, v)))) for v in p[:3])
                rows.append(int(round(max(0.0, min(1.0, p[3])) * 255.0)))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def rounded_rect_distance(x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return d


def segment_distance(ax, ay, bx, by, half_width):
    def d(x, y):
        vx, vy = bx - ax, by - ay
        t = ((x - ax) * vx + (y - ay) * vy) / max(vx * vx + vy * vy, 1e-9)
        t = max(0.0, min(1.0, t))
        return math.hypot(x - ax - t * vx, y - ay - t * vy) - half_width
    return d


def circle_distance(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(distance, half_width):
    return lambda x, y: abs(distance(x, y)) - half_width


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def fill(canvas, bounds, distance, colour):
    canvas.shape(bounds, distance, lambda x, y, c: canvas.blend(x, y, colour, c))


def fill_gradient(canvas, bounds, distance, top, bottom):
    y0, y1 = bounds[1], bounds[3]

    def paint(x, y, c):
        t = min(max((y + 0.5 - y0) / max(y1 - y0, 1.0), 0.0), 1.0)
        canvas.blend(x, y, mix(top, bottom, t), c)
    canvas.shape(bounds, distance, paint)


def line(canvas, a, b, width, colour):
    bounds = (min(a[0], b[0]) - width, min(a[1], b[1]) - width,
              max(a[0], b[0]) + width, max(a[1], b[1]) + width)
    fill(canvas, bounds, segment_distance(a[0], a[1], b[0], b[1], width / 2.0), colour)


def rect_outline(canvas, x0, y0, x1, y1, r, width, colour):
    fill(canvas, (x0 - width, y0 - width, x1 + width, y1 + width),
         ring(rounded_rect_distance(x0, y0, x1, y1, r), width / 2.0), colour)


# Design grid of the window (units = pixels of the frame picture).
WIDTH, HEIGHT = 895, 1008
CONTENT = (23, 26, 871, 951)
PIN = (843, 3, 866, 23)
TAB_CELLS = [(12, 105), (110, 203), (207, 300), (304, 397), (401, 494),
             (498, 591), (595, 688), (692, 785), (790, 881)]
TAB_Y = (955, 1004)

RIM = (60, 150, 80, 255)
ACCENT = (80, 190, 105, 255)
BRIGHT = (150, 255, 160, 255)


def frame_image():
    c = Canvas(WIDTH, HEIGHT)
    body = rounded_rect_distance(0.5, 0.5, WIDTH - 0.5, HEIGHT - 0.5, 9)
    fill_gradient(c, (0, 0, WIDTH, HEIGHT), body, (17, 26, 20, 255), (8, 12, 10, 255))
    # Drag strip: a lighter band under the top edge with grip ridges in the middle.
    fill(c, (0, 0, WIDTH, 24), lambda x, y: max(body(x, y), y - 24.0), (24, 38, 29, 255))
    line(c, (10, 24.5), (WIDTH - 10, 24.5), 1.0, (44, 88, 56, 255))
    for i in range(24):
        x = 400.5 + i * 4
        line(c, (x, 8), (x, 17), 1.0, (46, 84, 56, 255))
    for i, shade in enumerate([(80, 190, 105, 255), (60, 150, 80, 255), (40, 95, 55, 255)]):
        fill(c, (8 + i * 10, 6, 20 + i * 10, 18), circle_distance(14.5 + i * 10, 12.5, 3.0), shade)
    # Pin socket.
    socket = rounded_rect_distance(PIN[0] - 2, PIN[1] - 1, PIN[2] + 2, PIN[3] + 1, 3)
    fill(c, (PIN[0] - 3, 0, PIN[2] + 3, 25), socket, (6, 10, 8, 255))
    rect_outline(c, PIN[0] - 2, PIN[1] - 1, PIN[2] + 2, PIN[3] + 1, 3, 1.0, (44, 88, 56, 255))
    # Side grooves with ticks.
    for x in (10.5, WIDTH - 10.5):
        line(c, (x, 60), (x, 910), 1.0, (30, 50, 38, 255))
        for y in range(80, 910, 40):
            line(c, (x - 3, y + 0.5), (x + 3, y + 0.5), 1.0, (40, 70, 50, 255))
    # Outer rims.
    rect_outline(c, 0.5, 0.5, WIDTH - 0.5, HEIGHT - 0.5, 9, 1.0, RIM)
    rect_outline(c, 3.5, 3.5, WIDTH - 3.5, HEIGHT - 3.5, 7, 1.0, (28, 52, 36, 255))
    # The content area is cut out; the program fills it.
    x0, y0, x1, y1 = CONTENT
    c.shape((x0, y0, x1, y1), rounded_rect_distance(x0, y0, x1, y1, 3), c.erase)
    rect_outline(c, x0 - 2, y0 - 2, x1 + 2, y1 + 2, 5, 1.5, ACCENT)
    for (cx, cy, dx, dy) in ((x0 - 2, y0 - 2, 1, 1), (x1 + 2, y0 - 2, -1, 1),
                             (x0 - 2, y1 + 2, 1, -1), (x1 + 2, y1 + 2, -1, -1)):
        line(c, (cx, cy), (cx + 26 * dx, cy), 3.0, BRIGHT)
        line(c, (cx, cy), (cx, cy + 26 * dy), 3.0, BRIGHT)
    # Tab plates: light enough for the dark labels, the shown tab's green and POWER's red.
    for i, (tx0, tx1) in enumerate(TAB_CELLS):
        ty0, ty1 = TAB_Y
        plate = rounded_rect_distance(tx0, ty0, tx1, ty1, 3)
        power = i == len(TAB_CELLS) - 1
        top = (118, 108, 106, 255) if power else (106, 124, 112, 255)
        bottom = (72, 62, 62, 255) if power else (64, 78, 70, 255)
        fill_gradient(c, (tx0, ty0, tx1, ty1), plate, top, bottom)
        line(c, (tx0 + 4, ty0 + 1.5), (tx1 - 4, ty0 + 1.5), 1.0, (170, 190, 176, 200))
        edge = (180, 50, 45, 255) if power else ACCENT
        line(c, (tx0 + 8, ty1 - 2.5), (tx1 - 8, ty1 - 2.5), 1.5, edge)
        rect_outline(c, tx0, ty0, tx1, ty1, 3, 1.0, (16, 24, 20, 255))
    return c


def pin_image(on):
    c = Canvas(46, 40)
    colour = (90, 255, 110, 255) if on else (90, 90, 90, 255)
    if on:
        fill(c, (0, 0, 46, 40), circle_distance(23, 15, 14), (90, 255, 110, 50))
    fill(c, (0, 0, 46, 40), circle_distance(23, 14, 7.5), colour)
    fill(c, (0, 0, 46, 40), circle_distance(20.5, 11.5, 2.2), (255, 255, 255, 110 if on else 50))
    line(c, (13, 23), (33, 23), 4.0, colour)
    line(c, (23, 23), (23, 36), 2.5, colour)
    return c


def icon_image():
    c = Canvas(32, 32)
    box = rounded_rect_distance(1, 1, 31, 31, 6)
    fill_gradient(c, (0, 0, 32, 32), box, (18, 30, 22, 255), (8, 12, 10, 255))
    rect_outline(c, 1.5, 1.5, 30.5, 30.5, 5.5, 1.5, ACCENT)
    line(c, (11, 8), (11, 24), 3.0, BRIGHT)
    line(c, (12.5, 16.5), (22, 8), 2.6, BRIGHT)
    line(c, (14.5, 15), (22, 24), 2.6, BRIGHT)
    return c


def write(path, canvas):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(canvas.png())
    print(path)


if __name__ == "__main__":
    write(os.path.join(UI_DIR, "frame.png"), frame_image())
    write(os.path.join(UI_DIR, "topon.png"), pin_image(True))
    write(os.path.join(UI_DIR, "topoff.png"), pin_image(False))
    write(ICON_PATH, icon_image())
