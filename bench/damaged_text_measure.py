#!/usr/bin/env python3
"""How much of a drawing survives damage inside its content.xml, as LibreOffice sees it.

Default: for each drawing given, makes two damaged copies (the file cut at 50% of content.xml's compressed
data; one bit flipped at that place; --at 0.9 moves the place to 90%). With --flips N it makes N damaged
copies instead, each with one bit flipped at its own place, spread evenly over content.xml's compressed
data. Repairs them with the odrevo-cli given, converts each ODREP_ file to PDF with LibreOffice and reports
whether it opened and which share of the intact drawing's words (as pdftotext reads them from its own PDF)
the repaired PDF holds; with --flips, also the count that opened and the mean share over all copies.
Needs soffice and pdftotext. Run by hand:
  bench/damaged_text_measure.py [--at 0.5 | --flips 12] build/src/cli/odrevo-cli tests/data/*.odg
"""
import collections
import glob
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


def to_pdf(files, work):
    """Converts `files` in one LibreOffice run (each missing one again on its own); returns their PDFs."""
    outdir = os.path.join(work, "pdf")
    profile = "-env:UserInstallation=file://" + os.path.join(work, "profile")

    def convert(batch):
        subprocess.run(["timeout", str(120 + 20 * len(batch)), "soffice", profile, "--headless", "--convert-to",
                        "pdf", "--outdir", outdir] + batch, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def pdf_of(odg):
        return os.path.join(outdir, os.path.splitext(os.path.basename(odg))[0] + ".pdf")

    present = [f for f in files if os.path.exists(f)]
    if present:
        convert(present)
    for odg in present:
        if not os.path.exists(pdf_of(odg)):
            convert([odg])
    return {f: (pdf_of(f) if os.path.exists(pdf_of(f)) else None) for f in files}


def pdf_words(pdf):
    if pdf is None:
        return None
    text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True).stdout.decode("utf-8", "replace")
    return collections.Counter(re.findall(r"\w+", text))


def damaged_copies(drawing, at, flips):
    stem = os.path.splitext(os.path.basename(drawing))[0]
    if flips:
        return [(f"{stem}_flip{k:02}.odg", flip_one_bit_at(drawing, (k + 0.5) / flips)) for k in range(flips)]
    return [(stem + "_cut.odg", cut_at(drawing, at)), (stem + "_bitflip.odg", flip_one_bit_at(drawing, at))]


def main():
    args = sys.argv[1:]
    at, flips = 0.5, 0
    while args[0].startswith("--"):
        if args[0] == "--at":
            at = float(args[1])
        elif args[0] == "--flips":
            flips = int(args[1])
        args = args[2:]
    cli, drawings = args[0], args[1:]
    with tempfile.TemporaryDirectory() as work:
        intact_pdfs = to_pdf([os.path.abspath(d) for d in drawings], work)
        intact = {d: pdf_words(intact_pdfs[os.path.abspath(d)]) for d in drawings}
        os.rename(os.path.join(work, "pdf"), os.path.join(work, "intact"))
        damaged_dir, out = os.path.join(work, "damaged"), os.path.join(work, "out")
        os.makedirs(damaged_dir)
        os.makedirs(out)
        rows = []
        for drawing in drawings:
            for name, data in damaged_copies(drawing, at, flips):
                open(os.path.join(damaged_dir, name), "wb").write(data)
                rows.append((drawing, name))
        subprocess.run([cli, "-d", out] + sorted(glob.glob(os.path.join(damaged_dir, "*.odg"))),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        pdfs = to_pdf([os.path.join(out, "ODREP_" + name) for _, name in rows], work)
        opened_count, shares = 0, []
        for drawing, name in rows:
            words = pdf_words(pdfs[os.path.join(out, "ODREP_" + name)])
            total = sum(intact[drawing].values())
            opened = words is not None
            kept = sum((words & intact[drawing]).values()) if opened else 0
            share = kept / total if total else 0.0
            opened_count += opened
            shares.append(share)
            print(f"{name:32} opened={'yes' if opened else 'no ':3} text={100 * share:5.1f}% ({kept}/{total} words)")
        if flips:
            print(f"opened {opened_count}/{len(rows)}, mean share {sum(shares) / len(shares):.3f}")


if __name__ == "__main__":
    main()
