#!/usr/bin/python3
"""Opens drawings in LibreOffice with a password and prints what each one shows.

    /usr/bin/python3 open_with_password.py PASSWORD_FILE DRAWING...

One headless LibreOffice (with a profile of its own) loads every DRAWING with the password that the
first line of PASSWORD_FILE holds (an empty file: no password) and prints one JSON line per drawing:
{"file": ..., "opened": true|false, "text": all text of its shapes, page by page}.
"""
import json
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
    pipe = "odrevo_open_%d" % os.getpid()
    office = subprocess.Popen(["soffice", "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
                               "--headless", "--invisible", "--norestore", "--nologo",
                               "--accept=pipe,name=%s;urp;" % pipe],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(240):
        try:
            return office, resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            if office.poll() is not None:
                break
            time.sleep(0.25)
    office.kill()
    raise SystemExit("LibreOffice did not start")


def shape_texts(shapes, out):
    for i in range(shapes.getCount()):
        shape = shapes.getByIndex(i)
        if shape.supportsService("com.sun.star.drawing.GroupShape"):
            shape_texts(shape, out)
        elif hasattr(shape, "getString"):
            text = shape.getString()
            if text:
                out.append(text)


def document_text(document):
    out = []
    pages = document.getDrawPages()
    for i in range(pages.getCount()):
        shape_texts(pages.getByIndex(i), out)
    return "\n".join(out)


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    with open(argv[0], encoding="utf-8") as f:
        password = f.readline().rstrip("\r\n")
    with tempfile.TemporaryDirectory() as profile:
        office, context = connect(profile)
        try:
            desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
            for drawing in argv[1:]:
                result = {"file": drawing, "opened": False, "text": ""}
                properties = [prop("Hidden", True)]
                if password:
                    properties.append(prop("Password", password))
                try:
                    document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(drawing)),
                                                            "_blank", 0, tuple(properties))
                    if document is not None:
                        result["opened"] = True
                        result["text"] = document_text(document)
                        document.close(True)
                except Exception as failure:  # LibreOffice refused the file: that is the answer
                    result["error"] = str(failure).splitlines()[0] if str(failure) else type(failure).__name__
                print(json.dumps(result), flush=True)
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
