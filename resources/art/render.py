#!/usr/bin/env python3
"""Renders every artwork PNG from its SVG source: resources/art/png/ and the hicolor icon set.

Needs rsvg-convert (Debian: librsvg2-bin). Run it after editing an SVG and commit the PNGs it writes;
the build only reads the committed PNGs, so building Odrevo needs no SVG renderer.
"""

import os
import subprocess
import sys

import pngio

HERE = os.path.dirname(os.path.abspath(__file__))

# source SVG, PNG under png/, width, height
PICTURES = [
    ("header_band.svg", "header_band.png", 400, 72),
    ("header_filler.svg", "header_filler.png", 100, 72),
    ("footer_band.svg", "footer_band.png", 820, 62),
    ("footer_help.svg", "footer_help.png", 64, 62),
    ("list_watermark.svg", "list_watermark.png", 850, 300),
    ("list_images.svg", "list_images.png", 60, 20),
    ("button_select.svg", "button_select.png", 23, 20),
    ("button_repair.svg", "button_repair.png", 23, 20),
    ("button_remove.svg", "button_remove.png", 23, 20),
    ("button_stop.svg", "button_stop.png", 23, 20),
    ("button_exit.svg", "button_exit.png", 23, 20),
    ("button_browse.svg", "button_browse.png", 23, 20),
    ("button_save.svg", "button_save.png", 20, 20),
    ("toolbar.svg", "toolbar.png", 336, 48),
    ("logo.svg", "logo.png", 250, 50),
    ("splash.svg", "splash.png", 460, 260),
    ("about_background.svg", "about_background.png", 360, 334),
    ("about_ok.svg", "about_ok.png", 20, 20),
]

# The splash window is shaped by a colour key, so its picture has no alpha: whatever is cut away is magenta.
KEYED = {"splash.png"}
KEY = (255, 0, 255)

APP_ID = "org.example.Odrevo"
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
# 16 and 32 pixels come from a drawing on a 16-pixel grid; the full drawing would blur there.
SMALL_ICON_SIZES = {16, 32}


def rsvg(svg, png, width, height):
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-o", png, svg], check=True)


def key_out(png):
    """Turns alpha into the magenta key: a pixel is either the picture's or cut away, never half."""
    width, height, channels, pixels = pngio.read(png)
    if channels != 4:
        raise ValueError(f"{png}: expected RGBA from rsvg-convert")
    out = bytearray(width * height * 3)
    for i in range(width * height):
        r, g, b, a = pixels[4 * i:4 * i + 4]
        if a < 128:
            out[3 * i:3 * i + 3] = bytes(KEY)
        else:
            # rsvg writes straight (not premultiplied) colour; an edge pixel keeps its own colour.
            out[3 * i:3 * i + 3] = bytes((r, g, b))
    pngio.write(png, width, height, 3, out)


def render_pictures():
    os.makedirs(os.path.join(HERE, "png"), exist_ok=True)
    for svg, png, width, height in PICTURES:
        target = os.path.join(HERE, "png", png)
        rsvg(os.path.join(HERE, svg), target, width, height)
        if png in KEYED:
            key_out(target)
        print(f"png/{png} {width}x{height}")


def render_icons():
    for size in ICON_SIZES:
        source = f"{APP_ID}-small.svg" if size in SMALL_ICON_SIZES else f"{APP_ID}.svg"
        folder = os.path.join(HERE, "icons", "hicolor", f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        rsvg(os.path.join(HERE, "icons", source), os.path.join(folder, f"{APP_ID}.png"), size, size)
        print(f"icons/hicolor/{size}x{size}/apps/{APP_ID}.png from {source}")


if __name__ == "__main__":
    try:
        render_pictures()
        render_icons()
    except FileNotFoundError as e:
        sys.exit(f"render.py: {e.filename} not found (rsvg-convert comes with librsvg2-bin)")
