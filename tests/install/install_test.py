#!/usr/bin/env python3
"""Installs the build into a scratch DESTDIR with prefix /usr and checks what a desktop finds there.

    install_test.py --build DIR --source DIR --version X.Y.Z --window 0|1

The desktop tools (desktop-file-validate, appstreamcli, man) are the judges; a check whose tool is not
installed is skipped with a message, and the setup script installs all of them.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

APP_ID = "org.example.Odrevo"
OPEN_DOCUMENT_TYPES = ["application/vnd.oasis.opendocument." + kind
                       for kind in ("text", "text-template", "spreadsheet", "spreadsheet-template", "presentation",
                                    "presentation-template", "graphics", "graphics-template")]
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
ARGS = None
ROOT = None


def installed(*parts):
    return os.path.join(ROOT, "usr", *parts)


def need_tool(test, name):
    if shutil.which(name) is None:
        test.skipTest(f"{name} is not installed (scripts/dev.sh installs it)")


def desktop_entry():
    entry = {}
    with open(installed("share", "applications", APP_ID + ".desktop"), encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep:
                entry[key] = value
    return entry


class InstalledTree(unittest.TestCase):
    def test_every_file_lands_where_a_desktop_looks_for_it(self):
        expected = [
            ("bin", "odrevo-cli"),
            ("share", "applications", APP_ID + ".desktop"),
            ("share", "metainfo", APP_ID + ".metainfo.xml"),
            ("share", "man", "man1", "odrevo-cli.1"),
            ("share", "icons", "hicolor", "scalable", "apps", APP_ID + ".svg"),
        ] + [("share", "icons", "hicolor", f"{s}x{s}", "apps", APP_ID + ".png") for s in ICON_SIZES]
        if ARGS.window:
            expected.append(("bin", "odrevo"))
            expected.append(("share", "man", "man1", "odrevo.1"))
        if os.path.isdir(os.path.join(ARGS.source, "help")):
            expected.append(("share", "odrevo", "help", "index.html"))
        for parts in expected:
            with self.subTest(file=os.path.join(*parts)):
                self.assertTrue(os.path.isfile(installed(*parts)))
        for program in ["odrevo-cli"] + (["odrevo"] if ARGS.window else []):
            self.assertTrue(os.access(installed("bin", program), os.X_OK), program)

    def test_the_installed_command_line_program_runs(self):
        result = subprocess.run([installed("bin", "odrevo-cli"), "--version"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), f"odrevo-cli {ARGS.version}")

    def test_the_menu_entry_opens_every_opendocument_file_with_the_window(self):
        entry = desktop_entry()
        self.assertEqual(entry["Exec"], "odrevo %F")
        self.assertEqual(entry["Icon"], APP_ID)
        for media_type in OPEN_DOCUMENT_TYPES:
            self.assertIn(media_type, entry["MimeType"].split(";"))

    def test_desktop_file_validate_accepts_the_menu_entry(self):
        need_tool(self, "desktop-file-validate")
        result = subprocess.run(["desktop-file-validate", installed("share", "applications", APP_ID + ".desktop")],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("error", result.stdout + result.stderr)

    def test_appstreamcli_accepts_the_metainfo(self):
        need_tool(self, "appstreamcli")
        result = subprocess.run(["appstreamcli", "validate", "--no-net",
                                 installed("share", "metainfo", APP_ID + ".metainfo.xml")],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_the_metainfo_names_this_release_and_the_menu_entry(self):
        root = ET.parse(installed("share", "metainfo", APP_ID + ".metainfo.xml")).getroot()
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.findtext("launchable"), APP_ID + ".desktop")
        self.assertEqual(root.find("releases/release").get("version"), ARGS.version)

    def test_man_renders_the_manual_pages_without_warnings(self):
        need_tool(self, "man")
        pages = [("odrevo-cli.1", ["OPTIONS", "EXIT STATUS", "EXAMPLES", "FILES"])]
        if ARGS.window:
            pages.append(("odrevo.1", ["ARGUMENTS", "KEYBOARD", "EXIT STATUS", "FILES"]))
        for name, sections in pages:
            with self.subTest(page=name):
                page = installed("share", "man", "man1", name)
                result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                                        env=dict(os.environ, MANWIDTH="80"))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                text = re.sub(".\b", "", result.stdout)  # bold and underline by overstriking, as for a printer
                for section in sections:
                    self.assertRegex(text, re.compile(rf"^{section}$", re.M))


def main():
    global ARGS, ROOT
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--window", type=int, choices=[0, 1], required=True)
    ARGS, rest = parser.parse_known_args()
    with tempfile.TemporaryDirectory(prefix="install-test-", dir=ARGS.build) as scratch:
        ROOT = os.path.join(scratch, "root")
        subprocess.run(["cmake", "--install", ARGS.build, "--prefix", "/usr"], check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, DESTDIR=ROOT))
        outcome = unittest.main(argv=[sys.argv[0]] + rest, exit=False).result
    sys.exit(0 if outcome.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
