#!/usr/bin/env python3
"""Draws the program icon (tarvic.png, 32 x 32, and tarvic-64.png) without any
imaging library: a dark board with a screen and the four-colour stripe of the
machine it serves, and the same icon in the sizes of the desktop's icon theme
(hicolor/<n>x<n>/apps/tarvic.png, installed by cmake --install). Run from this
directory to regenerate every file."""
import os
import struct
import zlib

THEME_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]

INK = (16, 24, 48)
FRAME = (200, 200, 210)
SCREEN = (0, 0, 0)
STRIPES = [(0, 180, 220), (0, 200, 0), (240, 200, 0), (220, 0, 0)]


def pixel(x, y, n):
    """Colour of pixel (x, y) of an n x n icon, drawn in 32-unit coordinates."""
    u, v = x * 32 / n, y * 32 / n
    if u < 1 or v < 1 or u >= 31 or v >= 31:
        return FRAME
    if 4 <= u < 28 and 4 <= v < 20:                 # the screen, with a white 'T'
        if (9 <= u < 23 and 6 <= v < 9) or (14.5 <= u < 17.5 and 9 <= v < 18):
            return (255, 255, 255)
        return SCREEN
    for i, colour in enumerate(STRIPES):             # the rainbow, lower right
        d = (u - 12) - (31 - v) + 4 * i
        if 0 <= d < 3.5 and v >= 22:
            return colour
    return INK


def png(n):
    rows = b"".join(b"\0" + bytes(c for x in range(n) for c in pixel(x, y, n)) for y in range(n))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", n, n, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    with open("tarvic.png", "wb") as f:
        f.write(png(32))
    with open("tarvic-64.png", "wb") as f:
        f.write(png(64))
    for n in THEME_SIZES:
        folder = os.path.join("hicolor", f"{n}x{n}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "tarvic.png"), "wb") as f:
            f.write(png(n))
