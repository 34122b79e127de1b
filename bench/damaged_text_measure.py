#!/usr/bin/env python3
"""How much of a drawing survives damage inside its content.xml, as LibreOffice sees it.

For each drawing given, makes two damaged copies (the file cut at 50% of content.xml's compressed data;
one bit flipped at that place; --at 0.9 moves the place to 90%), repairs them with the odrevo-cli given, converts each
ODREP_ file to PDF with LibreOffice and reports whether it opened and which share of the intact
drawing's words (as pdftotext reads them from its own PDF) the repaired PDF holds.
Needs soffice and pdftotext. Run by hand:
  bench/damaged_text_measure.py [--at 0.5] build/src/cli/odrevo-cli tests/data/*.odg
"""
import collections
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile


def content_data(path):
    data = open(path, "rb").read()
    info = zipfile.ZipFile(path).getinfo("content.xml")
    name_length, extra_length = struct.unpack("<HH", data[info.header_offset + 26:info.header_offset + 30])
    start = info.header_offset + 30 + name_length + extra_length
    return data, start, info.compress_size


def cut_at(path, at):
    data, start, size = content_data(path)
    return data[:start + int(size * at)]


def flip_one_bit_at(path, at):
    data, start, size = content_data(path)
    damaged = bytearray(data)
    damaged[start + int(size * at)] ^= 0x10
    return bytes(damaged)


def pdf_words(odg, work):
    outdir = os.path.join(work, "pdf")
    subprocess.run(["timeout", "240", "soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"),
                    "--headless", "--convert-to", "pdf", "--outdir", outdir, odg],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pdf = os.path.join(outdir, os.path.splitext(os.path.basename(odg))[0] + ".pdf")
    if not os.path.exists(pdf):
        return None
    text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True).stdout.decode("utf-8", "replace")
    return collections.Counter(re.findall(r"\w+", text))


def main():
    args = sys.argv[1:]
    at = 0.5
    if args[0] == "--at":
        at, args = float(args[1]), args[2:]
    cli, drawings = args[0], args[1:]
    damages = {"cut": cut_at, "bitflip": flip_one_bit_at}
    with tempfile.TemporaryDirectory() as work:
        for drawing in drawings:
            intact = pdf_words(drawing, work)
            total = sum(intact.values())
            for label, damage in damages.items():
                name = os.path.splitext(os.path.basename(drawing))[0] + "_" + label + ".odg"
                damaged = os.path.join(work, name)
                open(damaged, "wb").write(damage(drawing, at))
                out = os.path.join(work, "out")
                os.makedirs(out, exist_ok=True)
                subprocess.run([cli, "-d", out, damaged], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                words = pdf_words(os.path.join(out, "ODREP_" + name), work)
                opened = words is not None
                kept = sum((words & intact).values()) if opened else 0
                share = 100.0 * kept / total if total else 0.0
                print(f"{name:32} opened={'yes' if opened else 'no ':3} text={share:5.1f}% ({kept}/{total} words)")


if __name__ == "__main__":
    main()
