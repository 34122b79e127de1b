#!/usr/bin/python3
"""Makes password-protected copies of drawings with LibreOffice itself.

    /usr/bin/python3 make_locked.py PASSWORD OUT_FOLDER DRAWING... [--blowfish]

Each DRAWING is loaded headless and stored as OUT_FOLDER/<name>_locked.odg with the filter draw8 and
the password: AES-256-CBC with a PBKDF2 key from a SHA-256 start key, as LibreOffice writes today. With
--blowfish the copy is stored in the ODF 1.1 format instead, which LibreOffice still encrypts the older
way (Blowfish-CFB, SHA-1 start key), and is named <name>_locked_blowfish.odg.

The tests/data/*_locked*.odg files were made with LibreOffice 7.4 from the drawings beside them, all with
the password "odrevo-26":
    make_locked.py odrevo-26 tests/data tests/data/shapes_text.odg tests/data/chart_streamed.odg
    make_locked.py odrevo-26 tests/data tests/data/shapes_text.odg --blowfish
"""
import os
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(profile):
    pipe = "odrevo_locked_%d" % os.getpid()
    office = subprocess.Popen(["soffice", "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
                               "--headless", "--invisible", "--norestore", "--nologo",
                               "--accept=pipe,name=%s;urp;" % pipe],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    resolver = uno.getComponentContext().ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", uno.getComponentContext())
    for _ in range(120):
        try:
            context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            return office, context
        except Exception:
            time.sleep(0.5)
    office.kill()
    raise SystemExit("LibreOffice did not start")


def set_odf_version(context, version):
    provider = context.ServiceManager.createInstanceWithContext(
        "com.sun.star.configuration.ConfigurationProvider", context)
    access = provider.createInstanceWithArguments(
        "com.sun.star.configuration.ConfigurationUpdateAccess",
        (prop("nodepath", "/org.openoffice.Office.Common/Save/ODF"),))
    access.setPropertyValue("DefaultVersion", version)
    access.commitChanges()


def main(argv):
    blowfish = "--blowfish" in argv
    args = [a for a in argv if a != "--blowfish"]
    if len(args) < 3:
        raise SystemExit(__doc__)
    password, out_folder, drawings = args[0], args[1], args[2:]
    with tempfile.TemporaryDirectory() as profile:
        office, context = connect(profile)
        try:
            if blowfish:
                set_odf_version(context, 2)  # ODF 1.0/1.1
            desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
            for drawing in drawings:
                document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(drawing)),
                                                        "_blank", 0, (prop("Hidden", True),))
                name = os.path.splitext(os.path.basename(drawing))[0] + ("_locked_blowfish" if blowfish else "_locked")
                target = os.path.abspath(os.path.join(out_folder, name + ".odg"))
                document.storeToURL(uno.systemPathToFileUrl(target),
                                    (prop("FilterName", "draw8"), prop("Password", password)))
                document.close(True)
                print(target)
            try:
                desktop.terminate()
            except Exception:
                pass  # the bridge goes down with the office
        finally:
            try:
                office.wait(timeout=30)
            except subprocess.TimeoutExpired:
                office.kill()


if __name__ == "__main__":
    main(sys.argv[1:])
