#!/usr/bin/env python3
"""Draws resources/picture_lost.png, the picture that stands in for one lost to the damage.

The picture is our own: a grey frame with the words "picture lost" in a small hand-drawn 5x7 bitmap
font, written as an 8-bit greyscale PNG with nothing but the standard library (zlib for the image data).
Run it from anywhere; it writes next to itself. The output is the same bytes on every run.
"""

import os
import struct
import zlib

# 5 columns x 7 rows per glyph; '#' is ink.
GLYPHS = {
    "p": ["     ", "     ", "#### ", "#   #", "#### ", "#    ", "#    "],
    "i": ["  #  ", "     ", " ##  ", "  #  ", "  #  ", "  #  ", " ### "],
    "c": ["     ", "     ", " ### ", "#    ", "#    ", "#    ", " ### "],
    "t": [" #   ", " #   ", "#### ", " #   ", " #   ", " #  #", "  ## "],
    "u": ["     ", "     ", "#   #", "#   #", "#   #", "#  ##", " ## #"],
    "r": ["     ", "     ", "# ## ", "##  #", "#    ", "#    ", "#    "],
    "e": ["     ", "     ", " ### ", "#   #", "#####", "#    ", " ### "],
    "l": [" ##  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "o": ["     ", "     ", " ### ", "#   #", "#   #", "#   #", " ### "],
    "s": ["     ", "     ", " ####", "#    ", " ### ", "    #", "#### "],
    " ": ["     "] * 7,
}

TEXT = "picture lost"
SCALE = 2
ADVANCE = 6  # glyph width plus one column of space
MARGIN = 10
BACKGROUND, FRAME, INK = 0xEE, 0x99, 0x44


def draw():
    text_w = (len(TEXT) * ADVANCE - 1) * SCALE
    text_h = 7 * SCALE
    width, height = text_w + 2 * MARGIN, text_h + 2 * MARGIN
    pixels = [[BACKGROUND] * width for _ in range(height)]
    for x in range(width):
        pixels[0][x] = pixels[height - 1][x] = FRAME
    for y in range(height):
        pixels[y][0] = pixels[y][width - 1] = FRAME
    for i, ch in enumerate(TEXT):
        for row, bits in enumerate(GLYPHS[ch]):
            for col, bit in enumerate(bits):
                if bit != "#":
                    continue
                for dy in range(SCALE):
                    for dx in range(SCALE):
                        x = MARGIN + (i * ADVANCE + col) * SCALE + dx
                        y = MARGIN + row * SCALE + dy
                        pixels[y][x] = INK
    return width, height, pixels


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)  # filter type 0 on every row
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)  # 8-bit greyscale
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "picture_lost.png")
    with open(out, "wb") as f:
        f.write(png(*draw()))
    print(out)
