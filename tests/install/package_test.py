#!/usr/bin/env python3
"""Makes the Debian package with cpack into a scratch folder and checks its name, control fields and
contents: what `apt install ./odrevo_*.deb` would put on a machine and pull in with it.

    package_test.py --build DIR --version X.Y.Z --window 0|1
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
DEB = None
SCRATCH = None


def field(name):
    return subprocess.run(["dpkg-deb", "-f", DEB, name], capture_output=True, text=True, check=True).stdout.strip()


def depends():
    # "a (>= 1), b | c" -> {"a", "b", "c"}
    names = set()
    for group in field("Depends").split(","):
        for alternative in group.split("|"):
            names.add(alternative.split("(")[0].strip())
    return names


class DebianPackage(unittest.TestCase):
    def test_the_file_is_named_after_package_version_and_architecture(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                              check=True).stdout.strip()
        self.assertEqual(os.path.basename(DEB), f"odrevo_{ARGS.version}_{arch}.deb")
        self.assertEqual(field("Package"), "odrevo")
        self.assertEqual(field("Version"), ARGS.version)

    def test_it_depends_on_every_library_and_program_odrevo_needs_at_run_time(self):
        needed = {"zlib1g", "libpugixml1v5", "libexpat1", "emf2svg"}
        if ARGS.window:
            needed |= {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6svg6", "qt6-qpa-plugins"}
        self.assertLessEqual(needed, depends())

    def test_it_carries_the_programs_menu_entry_icon_and_manual(self):
        listing = subprocess.run(["dpkg-deb", "-c", DEB], capture_output=True, text=True, check=True).stdout
        paths = {line.split()[-1] for line in listing.splitlines()}
        expected = {
            "./usr/bin/odrevo-cli",
            "./usr/share/applications/org.example.Odrevo.desktop",
            "./usr/share/metainfo/org.example.Odrevo.metainfo.xml",
            "./usr/share/icons/hicolor/scalable/apps/org.example.Odrevo.svg",
            "./usr/share/icons/hicolor/48x48/apps/org.example.Odrevo.png",
            "./usr/share/man/man1/odrevo-cli.1",
        }
        if ARGS.window:
            expected.add("./usr/bin/odrevo")
            expected.add("./usr/share/man/man1/odrevo.1")
        self.assertLessEqual(expected, paths)
        self.assertFalse([p for p in paths if "test" in os.path.basename(p) or "bench" in os.path.basename(p)])


def main():
    global ARGS, DEB, SCRATCH
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--window", type=int, choices=[0, 1], required=True)
    ARGS, rest = parser.parse_known_args()
    missing = [tool for tool in ("cpack", "dpkg-deb", "dpkg-shlibdeps") if shutil.which(tool) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/dev.sh installs dpkg-dev)")
        sys.exit(77)
    with tempfile.TemporaryDirectory(prefix="package-test-", dir=ARGS.build) as SCRATCH:
        subprocess.run(["cpack", "-G", "DEB", "-B", SCRATCH, "--config",
                        os.path.join(ARGS.build, "CPackConfig.cmake")], check=True, stdout=subprocess.DEVNULL)
        debs = glob.glob(os.path.join(SCRATCH, "*.deb"))
        if len(debs) != 1:
            sys.exit(f"cpack made {debs}, expected one .deb")
        DEB = debs[0]
        outcome = unittest.main(argv=[sys.argv[0]] + rest, exit=False).result
    sys.exit(0 if outcome.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
