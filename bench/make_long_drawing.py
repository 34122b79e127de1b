#!/usr/bin/env python3
"""Writes a long drawing for the damage measurements: a flat .fodg of PAGES pages (each with a few text
frames, shapes with text and a custom shape, in words that repeat little), which LibreOffice then turns
into an .odg:
  bench/make_long_drawing.py 40 /tmp/long.fodg && soffice --headless --convert-to odg --outdir /tmp /tmp/long.fodg
"""
import random
import sys

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
    "xlink": "http://www.w3.org/1999/xlink",
}

SYLLABLES = ["ka", "lo", "mi", "ne", "ru", "sa", "to", "vi", "de", "po", "gu", "ba", "ze", "fi", "ho", "ju"]


def words(rng, count):
    return " ".join("".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 4))) for _ in range(count))


def page(rng, number):
    shapes = []
    for i in range(3):
        shapes.append(f'<draw:frame draw:style-name="gr1" svg:x="2cm" svg:y="{2 + 6 * i}cm" svg:width="17cm" '
                      f'svg:height="5cm"><draw:text-box><text:p>{words(rng, 12)}</text:p>'
                      f'<text:p>{words(rng, 10)}</text:p></draw:text-box></draw:frame>')
    shapes.append(f'<draw:rect draw:style-name="gr1" svg:x="2cm" svg:y="20cm" svg:width="8cm" svg:height="3cm">'
                  f'<text:p>{words(rng, 6)}</text:p></draw:rect>')
    shapes.append(f'<draw:ellipse draw:style-name="gr1" svg:x="11cm" svg:y="20cm" svg:width="8cm" svg:height="3cm">'
                  f'<text:p>{words(rng, 5)}</text:p></draw:ellipse>')
    shapes.append(f'<draw:custom-shape draw:style-name="gr1" svg:x="2cm" svg:y="24cm" svg:width="17cm" '
                  f'svg:height="3cm"><text:p>{words(rng, 8)}</text:p>'
                  f'<draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="rectangle" '
                  f'draw:enhanced-path="M 0 0 L 21600 0 21600 21600 0 21600 0 0 Z N"/></draw:custom-shape>')
    return (f'<draw:page draw:name="page{number}" draw:style-name="dp1" draw:master-page-name="Default">'
            + "".join(shapes) + "</draw:page>")


def main():
    pages, path = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(17)
    declarations = " ".join(f'xmlns:{p}="{u}"' for p, u in NS.items())
    document = (
        f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document {declarations} office:version="1.3" '
        'office:mimetype="application/vnd.oasis.opendocument.graphics">'
        '<office:styles><style:style style:name="standard" style:family="graphic"/></office:styles>'
        '<office:automatic-styles>'
        '<style:page-layout style:name="PM0"><style:page-layout-properties fo:margin-top="0cm" '
        'fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="21cm" '
        'fo:page-height="29.7cm" style:print-orientation="portrait"/></style:page-layout>'
        '<style:style style:name="dp1" style:family="drawing-page"/>'
        '<style:style style:name="gr1" style:family="graphic" style:parent-style-name="standard"/>'
        '</office:automatic-styles>'
        '<office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM0" '
        'draw:style-name="dp1"/></office:master-styles>'
        '<office:body><office:drawing>' + "".join(page(rng, n + 1) for n in range(pages)) +
        '</office:drawing></office:body></office:document>')
    with open(path, "w", encoding="utf-8") as out:
        out.write(document)


if __name__ == "__main__":
    main()
