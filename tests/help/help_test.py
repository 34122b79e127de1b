#!/usr/bin/env python3
"""The manual is what Software Help opens: a set of HTML pages read in the user's browser, so a broken
link, a missing picture or a page left out of the contents is a broken manual. Checks the pages in the
source tree and the copy the build puts beside the program:
help_test.py HELP_SOURCE_DIR HELP_BUILD_COPY_DIR
"""

import filecmp
import os
import sys
import unittest
from html.parser import HTMLParser
from urllib.parse import urlsplit, unquote

sys.dont_write_bytecode = True  # a test leaves the source tree as it found it
SOURCE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
COPY = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None

PAGES = ["index.html", "getting-started.html", "what-repair-recovers.html", "odrevo-cli.html", "working-files.html"]
VOID = {"meta", "link", "img", "br", "hr", "input"}


class Page(HTMLParser):
    """Collects a page's local references, its title, its pictures' alt texts and unbalanced tags."""

    def __init__(self):
        super().__init__()
        self.references, self.title, self.alts, self.open, self.problems = [], "", [], [], []
        self._in_title = False

    def handle_starttag(self, tag, attrs):
        values = dict(attrs)
        for name in ("href", "src"):
            if values.get(name):
                self.references.append(values[name])
        if tag == "img":
            self.alts.append(values.get("alt") or "")
        self._in_title = tag == "title"
        if tag not in VOID:
            self.open.append(tag)

    def handle_endtag(self, tag):
        self._in_title = False
        if not self.open or self.open[-1] != tag:
            self.problems.append(f"</{tag}> closes <{self.open[-1] if self.open else 'nothing'}>")
        else:
            self.open.pop()

    def handle_data(self, data):
        if self._in_title:
            self.title += data


def parse(name):
    page = Page()
    with open(os.path.join(SOURCE, name), encoding="utf-8") as text:
        page.feed(text.read())
    page.close()
    return page


def local_target(reference):
    parts = urlsplit(reference)
    if parts.scheme or parts.netloc:
        return None
    return unquote(parts.path) or None


class ManualTest(unittest.TestCase):
    def test_every_page_is_there_and_balanced(self):
        for name in PAGES:
            with self.subTest(page=name):
                page = parse(name)
                self.assertTrue(page.title.strip(), "a page needs a title for the browser's tab")
                self.assertEqual(page.problems, [])
                self.assertEqual(page.open, [], "tags left open")

    def test_every_local_reference_resolves_inside_the_manual(self):
        for name in PAGES:
            for reference in parse(name).references:
                target = local_target(reference)
                if target is None:
                    continue
                with self.subTest(page=name, reference=reference):
                    path = os.path.normpath(os.path.join(SOURCE, target))
                    self.assertTrue(path.startswith(SOURCE + os.sep), "leaves the manual")
                    self.assertTrue(os.path.isfile(path), "missing")

    def test_every_page_is_reachable_from_every_other(self):
        for name in PAGES:
            targets = {local_target(r) for r in parse(name).references}
            with self.subTest(page=name):
                self.assertLessEqual(set(PAGES), targets | {name})

    def test_every_picture_is_used_and_described(self):
        used = set()
        for name in PAGES:
            page = parse(name)
            used |= {local_target(r) for r in page.references if r.startswith("images/")}
            with self.subTest(page=name):
                self.assertTrue(all(alt.strip() for alt in page.alts), "a picture without alt text")
        pictures = {"images/" + f for f in os.listdir(os.path.join(SOURCE, "images"))}
        self.assertEqual(pictures - used, set(), "pictures no page shows")
        self.assertIn("images/about-box.png", used)

    def test_pictures_are_png(self):
        for name in os.listdir(os.path.join(SOURCE, "images")):
            with self.subTest(picture=name), open(os.path.join(SOURCE, "images", name), "rb") as picture:
                self.assertEqual(picture.read(8), b"\x89PNG\r\n\x1a\n")

    def test_the_build_copy_beside_the_program_matches(self):
        if COPY is None:
            self.skipTest("no build copy given")
        comparison = filecmp.dircmp(SOURCE, COPY)
        pending = [comparison]
        while pending:
            current = pending.pop()
            with self.subTest(folder=current.left):
                self.assertEqual(current.left_only, [], "not copied")
                self.assertEqual(current.right_only, [], "stale in the copy")
                _, mismatch, errors = filecmp.cmpfiles(current.left, current.right, current.common_files, shallow=False)
                self.assertEqual(mismatch + errors, [], "differs from the source")
            pending.extend(current.subdirs.values())


if __name__ == "__main__":
    unittest.main()
