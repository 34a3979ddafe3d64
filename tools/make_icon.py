#!/usr/bin/env python3
"""Draws icons/icon.ico: the red rounded seal with a white "V", as PNG images of
32, 16, 24, 48, 64 and 256 pixels (8-bit RGBA), in that order."""
import struct
import sys
import zlib

SIZES = [32, 16, 24, 48, 64, 256]
RED = (0xC3, 0x27, 0x2B)
WHITE = (0xFF, 0xFF, 0xFF)
RADIUS = 14 / 64  # the corner of the pages' 64-pixel seal
SAMPLES = 4       # per axis and pixel, for smooth edges

# The letter as one polygon in the unit square, y downwards.
V_SHAPE = [(0.25, 0.23), (0.385, 0.23), (0.5, 0.59), (0.615, 0.23), (0.75, 0.23),
           (0.565, 0.77), (0.435, 0.77)]


def in_seal(x, y):
    cx = min(max(x, RADIUS), 1 - RADIUS)
    cy = min(max(y, RADIUS), 1 - RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2


def in_letter(x, y):
    inside = False
    n = len(V_SHAPE)
    for i in range(n):
        (x1, y1), (x2, y2) = V_SHAPE[i], V_SHAPE[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def draw(size):
    rows = []
    step = 1 / (size * SAMPLES)
    for py in range(size):
        row = bytearray()
        for px in range(size):
            seal = letter = 0
            for sy in range(SAMPLES):
                y = (py * SAMPLES + sy + 0.5) * step
                for sx in range(SAMPLES):
                    x = (px * SAMPLES + sx + 0.5) * step
                    if in_seal(x, y):
                        seal += 1
                        if in_letter(x, y):
                            letter += 1
            if seal == 0:
                row += bytes(4)
                continue
            red = seal - letter
            colour = [round((RED[c] * red + WHITE[c] * letter) / seal) for c in range(3)]
            row += bytes(colour + [round(255 * seal / SAMPLES ** 2)])
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        edge = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    return header + entries + data


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "icons/icon.ico"
    images = [(size, png(size, draw(size))) for size in SIZES]
    with open(out, "wb") as f:
        f.write(ico(images))


if __name__ == "__main__":
    main()
