#!/usr/bin/env python3
"""The window loads its pictures by name from art.qrc and lays them out by their pixel sizes, so a
missing picture, a wrong size or a lost alpha channel shows up as a broken window. Checks the committed
artwork against the sizes the window expects: art_test.py RESOURCES_ART_DIR
"""

import os
import re
import sys
import unittest
import xml.etree.ElementTree as ET

ART = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
sys.path.insert(0, ART or ".")
sys.dont_write_bytecode = True  # a test leaves the source tree as it found it
import pngio  # noqa: E402  (lives beside the artwork)

RGB, RGBA = 2, 6
KEY = (255, 0, 255)

# Qt resource name: (width, height, colour type). Backgrounds are opaque; the small pictures and the logo
# sit on whatever is behind them and keep alpha; the splash is shaped by the magenta key instead.
EXPECTED = {
    "header_band.png": (400, 72, RGB),
    "header_filler.png": (100, 72, RGB),
    "footer_band.png": (820, 62, RGB),
    "footer_help.png": (64, 62, RGB),
    "list_watermark.png": (850, 300, RGB),
    "list_images.png": (60, 20, RGBA),
    "button_select.png": (23, 20, RGBA),
    "button_repair.png": (23, 20, RGBA),
    "button_remove.png": (23, 20, RGBA),
    "button_stop.png": (23, 20, RGBA),
    "button_exit.png": (23, 20, RGBA),
    "button_browse.png": (23, 20, RGBA),
    "button_save.png": (20, 20, RGBA),
    "toolbar.png": (336, 48, RGBA),
    "logo.png": (250, 50, RGBA),
    "splash.png": (460, 260, RGB),
    "about_background.png": (360, 334, RGB),
    "about_ok.png": (20, 20, RGBA),
    "app_icon.png": (48, 48, RGBA),
}
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
APP_ID = "org.example.Odrevo"


def qrc_entries():
    root = ET.parse(os.path.join(ART, "art.qrc")).getroot()
    entries = {}
    for resource in root.iter("qresource"):
        for item in resource.iter("file"):
            entries[resource.get("prefix") + "/" + item.get("alias", item.text)] = item.text
    return entries


class ArtTest(unittest.TestCase):
    def test_the_resource_file_lists_exactly_the_expected_pictures(self):
        self.assertEqual(sorted(qrc_entries()), sorted("/art/" + name for name in EXPECTED))

    def test_every_picture_exists_with_its_size_and_channels(self):
        entries = qrc_entries()
        for name, expected in EXPECTED.items():
            with self.subTest(picture=name):
                path = os.path.join(ART, entries["/art/" + name])
                self.assertTrue(os.path.isfile(path), f"{path} is missing")
                self.assertEqual(pngio.read_size(path), expected)

    def test_every_hicolor_icon_exists_with_its_size(self):
        self.assertTrue(os.path.isfile(os.path.join(ART, "icons", APP_ID + ".svg")))
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(ART, "icons", "hicolor", f"{size}x{size}", "apps", APP_ID + ".png")
                self.assertTrue(os.path.isfile(path), f"{path} is missing")
                self.assertEqual(pngio.read_size(path), (size, size, RGBA))

    def test_the_splash_is_cut_away_at_its_corners_in_pure_magenta(self):
        width, height, channels, pixels = pngio.read(os.path.join(ART, "png", "splash.png"))
        for x, y in [(0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)]:
            at = (y * width + x) * channels
            self.assertEqual(tuple(pixels[at:at + 3]), KEY, f"corner {x},{y}")

    def test_every_picture_has_a_source_and_no_source_depends_on_a_font(self):
        # Lettering is drawn as paths: a <text> element would render differently on a machine without the font.
        for png in os.listdir(os.path.join(ART, "png")):
            with self.subTest(picture=png):
                source = os.path.join(ART, png[:-4] + ".svg")
                self.assertTrue(os.path.isfile(source), f"{source} is missing")
        sources = [os.path.join(ART, f) for f in os.listdir(ART) if f.endswith(".svg")]
        sources += [os.path.join(ART, "icons", f) for f in os.listdir(os.path.join(ART, "icons")) if f.endswith(".svg")]
        for source in sources:
            with self.subTest(source=os.path.basename(source)):
                with open(source, encoding="utf-8") as f:
                    self.assertIsNone(re.search(r"<(svg:)?(text|tspan|textPath)\b", f.read()))


if __name__ == "__main__":
    if ART is None:
        sys.exit("usage: art_test.py RESOURCES_ART_DIR")
    unittest.main()
