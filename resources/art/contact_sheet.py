#!/usr/bin/env python3
"""Puts every artwork PNG on one sheet to judge the set as a whole: contact_sheet.py OUT.png

Small pictures appear at their own size and enlarged two or three times (nearest neighbour, to see the pixel
grid), each beside its greyed form, made the way Qt's common style greys a disabled icon. Needs
python3-pil; the sheet is a review aid, not part of the product.
"""

import os
import sys

from PIL import Image, ImageDraw

import render

HERE = os.path.dirname(os.path.abspath(__file__))
WINDOW = (239, 239, 239)  # Fusion's window colour, which the greying ramp runs through
BODY = (252, 230, 154)
SMALL = 64  # pictures no taller than this are shown enlarged and greyed


def greyed(picture):
    """QCommonStyle::generatedIconPixmap(QIcon::Disabled): grey level mapped onto black-window-white."""
    red, green, blue = WINDOW
    ramp = []
    for i in range(128):
        ramp.append(tuple((c * (i << 1)) >> 8 for c in WINDOW))
    for i in range(128):
        ramp.append(tuple(min(c + (i << 1), 255) for c in WINDOW))
    intensity = (77 * red + 150 * green + 28 * blue) // 255
    factor = 191
    if (red - factor > green and red - factor > blue) or (green - factor > red and green - factor > blue) \
            or (blue - factor > red and blue - factor > green):
        intensity = min(255, intensity + 91)
    elif intensity <= 128:
        intensity -= 51
    rgba = picture.convert("RGBA")
    out = Image.new("RGBA", rgba.size)
    src, dst = rgba.load(), out.load()
    for y in range(rgba.height):
        for x in range(rgba.width):
            r, g, b, a = src[x, y]
            grey = (r * 11 + g * 16 + b * 5) // 32
            index = min(255, max(0, grey // 3 + (130 - intensity // 3)))
            dst[x, y] = ramp[index] + (a,)
    return out


def on(background, picture):
    tile = Image.new("RGBA", picture.size, background + (255,))
    tile.alpha_composite(picture.convert("RGBA"))
    return tile


def sheet(out_path):
    entries = [(png, os.path.join(HERE, "png", png)) for _svg, png, _w, _h in render.PICTURES]
    for size in render.ICON_SIZES:
        entries.append((f"icon {size}", os.path.join(HERE, "icons", "hicolor", f"{size}x{size}", "apps",
                                                     f"{render.APP_ID}.png")))
    rows = []
    for name, path in entries:
        picture = Image.open(path).convert("RGBA")
        if picture.height <= SMALL and picture.width <= 340:
            zoom = 3 if picture.width <= 100 else 2
            big = picture.resize((picture.width * zoom, picture.height * zoom), Image.NEAREST)
            grey = greyed(picture)
            rows.append([on(BODY, picture), on(BODY, grey), on(BODY, big), on(BODY, grey.resize(big.size, Image.NEAREST)),
                         on(WINDOW, picture)])
        else:
            rows.append([picture.convert("RGBA")])
    # The header as the window paints it: the band, then the filler stretched, which must show no seam.
    band = Image.open(os.path.join(HERE, "png", "header_band.png")).convert("RGBA")
    filler = Image.open(os.path.join(HERE, "png", "header_filler.png")).convert("RGBA")
    header = Image.new("RGBA", (900, band.height))
    header.alpha_composite(band)
    header.alpha_composite(filler.resize((900 - band.width, filler.height)), (band.width, 0))
    entries.append(("header as painted", None))
    rows.append([header])
    width = max(sum(t.width + 12 for t in row) for row in rows) + 24
    height = sum(max(t.height for t in row) + 12 for row in rows) + 24
    canvas = Image.new("RGBA", (width, height), (128, 128, 128, 255))
    draw = ImageDraw.Draw(canvas)
    y = 12
    for (name, _path), row in zip(entries, rows):
        x = 12
        for tile in row:
            canvas.alpha_composite(tile, (x, y))
            x += tile.width + 12
        draw.text((x, y), name, fill=(255, 255, 255, 255))
        y += max(t.height for t in row) + 12
    canvas.convert("RGB").save(out_path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sheet(sys.argv[1])
