#!/usr/bin/env python3
"""Draws the main window's three header icons (information, options, close), 32 and 64 pixels square.

The icons are ours, drawn from circles and rounded strokes; run this script in this folder to draw
them again after changing a shape. They are written as raw premultiplied RGBA bytes (name-size.rgba),
which the program takes as they are, without an image reader; --preview also writes them as PNG files
to look at. Only the standard library is used."""
import math
import sys
import struct
import zlib

SAMPLES = 4  # per pixel and axis


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def stroke(x0, y0, x1, y1, width):
    """A straight stroke with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= width / 2

    return inside


def draw(size, layers):
    """Layers of (shape, rgba) over a transparent square; shapes work in a 32-unit square. Returns the
    rows of premultiplied (r, g, b, a) pixels."""
    scale = 32.0 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for shape, colour in layers:
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        x = (px + (sx + 0.5) / SAMPLES) * scale
                        y = (py + (sy + 0.5) / SAMPLES) * scale
                        hits += shape(x, y)
                cover = hits / SAMPLES ** 2 * colour[3] / 255.0
                if cover == 0:
                    continue
                # "over", which leaves the colour premultiplied by the coverage
                r = colour[0] * cover + r * (1 - cover)
                g = colour[1] * cover + g * (1 - cover)
                b = colour[2] * cover + b * (1 - cover)
                a = cover + a * (1 - cover)
            row.append((round(r), round(g), round(b), round(a * 255)))
        rows.append(row)
    return rows


def raw(rows):
    return bytes(channel for row in rows for pixel in row for channel in pixel)


def png(rows, size):
    def straight(pixel):
        r, g, b, a = pixel
        return bytes([round(r * 255 / a), round(g * 255 / a), round(b * 255 / a), a]) if a else bytes(4)

    lines = b"".join(b"\0" + b"".join(straight(p) for p in row) for row in rows)  # filter: none
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(lines, 9))
            + chunk(b"IEND", b""))


BLUE = (0x2B, 0x5F, 0xA8, 255)
WHITE = (255, 255, 255, 255)
GREY = (0x5A, 0x5E, 0x66, 255)
LIGHT = (0xE8, 0xE9, 0xEC, 255)
RED = (0xB0, 0x30, 0x2A, 255)

ICONS = {
    # a white "i" on a blue disc
    "information": [(disc(16, 16, 14), BLUE), (disc(16, 9.5, 2.2), WHITE), (stroke(16, 14.5, 16, 23, 4), WHITE)],
    # three sliders
    "options": [(stroke(5, y, 27, y, 2.5), GREY) for y in (8, 16, 24)]
    + [(disc(x, y, 3.6), LIGHT) for x, y in ((20, 8), (10, 16), (23, 24))]
    + [(ring(x, y, 3.2, 2), GREY) for x, y in ((20, 8), (10, 16), (23, 24))],
    # a red cross
    "close": [(stroke(7, 7, 25, 25, 4.5), RED), (stroke(25, 7, 7, 25, 4.5), RED)],
}

if __name__ == "__main__":
    for name, layers in ICONS.items():
        for size in (32, 64):
            rows = draw(size, layers)
            with open(f"{name}-{size}.rgba", "wb") as f:
                f.write(raw(rows))
            if "--preview" in sys.argv:
                with open(f"{name}-{size}.png", "wb") as f:
                    f.write(png(rows, size))
