#!/usr/bin/env python3
"""Prints an SVG <path> that spells a line of text in a font's own outlines.

The artwork carries its lettering as paths so that it looks the same on a machine that lacks the font;
this helper made the taglines once (python3-fonttools; DejaVu Sans, whose licence allows this use).

    text_to_path.py FONT.ttf SIZE_PX "Some words" [X Y]   ->  <path d="..."/> with the baseline at Y
"""

import sys

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont


def text_path(font_file, size, text, x=0.0, y=0.0):
    font = TTFont(font_file)
    glyphs = font.getGlyphSet()
    cmap = font.getBestCmap()
    scale = size / font["head"].unitsPerEm
    kern = {}
    if "kern" in font:
        for table in font["kern"].kernTables:
            kern.update(table.kernTable)
    pen = SVGPathPen(glyphs, ntos=lambda v: f"{v:.2f}".rstrip("0").rstrip("."))
    cursor = x
    previous = None
    for ch in text:
        name = cmap[ord(ch)]
        if previous is not None:
            cursor += kern.get((previous, name), 0) * scale
        glyphs[name].draw(TransformPen(pen, (scale, 0, 0, -scale, cursor, y)))
        cursor += glyphs[name].width * scale
        previous = name
    return pen.getCommands(), cursor - x


if __name__ == "__main__":
    if len(sys.argv) not in (4, 6):
        sys.exit(__doc__)
    origin = [float(v) for v in sys.argv[4:6]] or [0.0, 0.0]
    d, width = text_path(sys.argv[1], float(sys.argv[2]), sys.argv[3], *origin)
    print(f'<!-- advance {width:.1f} px -->\n<path d="{d}"/>')
