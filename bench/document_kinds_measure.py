#!/usr/bin/env python3
"""Whether damaged documents of every OpenDocument kind come back as their own kind, as LibreOffice sees it.

Damages each document given in several ways (mimetype lost, manifest lost, both, content.xml lost,
content.xml cut half-way, central directory lost, one bit flipped half-way into content.xml), repairs
every damaged copy with each odrevo-cli given (e.g. an older build and this one), converts all outputs to
PDF in one LibreOffice run per program, and prints per kind and damage: how many opened in the right
module (the PDF's creator: Writer, Calc, Impress, Draw) and the mean share of the intact document's words
(as pdftotext reads them) that the repaired PDF holds. Needs soffice, pdfinfo and pdftotext. Run by hand:
  bench/document_kinds_measure.py --cli before=/tmp/base/odrevo-cli --cli after=build/src/cli/odrevo-cli \
      tests/data/*.odt tests/data/*.ods tests/data/*.odp tests/data/*.odg
"""
import argparse
import collections
import os
import re
import struct
import subprocess
import tempfile
import zipfile

MODULES = {".odt": "Writer", ".ott": "Writer", ".ods": "Calc", ".ots": "Calc", ".odp": "Impress", ".otp": "Impress",
           ".odg": "Draw", ".otg": "Draw"}


def local_offsets(path):
    return {i.filename: i for i in zipfile.ZipFile(path).infolist()}


def lose(names):
    def damage(path):
        data = bytearray(open(path, "rb").read())
        infos = local_offsets(path)
        for name in names:
            if name in infos:
                data[infos[name].header_offset] = ord("X")
        return bytes(data)
    return damage


def content_range(path):
    data = open(path, "rb").read()
    info = zipfile.ZipFile(path).getinfo("content.xml")
    name_length, extra_length = struct.unpack("<HH", data[info.header_offset + 26:info.header_offset + 30])
    start = info.header_offset + 30 + name_length + extra_length
    return data, start, info.compress_size


def cut_content(path):
    data, start, size = content_range(path)
    return data[:start + size // 2]


def flip_content(path):
    data, start, size = content_range(path)
    damaged = bytearray(data)
    damaged[start + size // 2] ^= 0x10
    return bytes(damaged)


def lose_directory(path):
    data = open(path, "rb").read()
    end = data.rfind(b"PK\x05\x06")
    directory = struct.unpack("<I", data[end + 16:end + 20])[0]
    return data[:directory]


DAMAGES = {
    "mimetype lost": lose(["mimetype"]),
    "manifest lost": lose(["META-INF/manifest.xml"]),
    "mimetype+manifest lost": lose(["mimetype", "META-INF/manifest.xml"]),
    "content.xml lost": lose(["content.xml"]),
    "content.xml cut": cut_content,
    "content.xml bit flip": flip_content,
    "directory lost": lose_directory,
}


def convert(files, outdir, profile):
    subprocess.run(["timeout", "900", "soffice", "-env:UserInstallation=file://" + profile, "--headless",
                    "--convert-to", "pdf", "--outdir", outdir] + files,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pdf_of(outdir, document):
    return os.path.join(outdir, os.path.splitext(os.path.basename(document))[0] + ".pdf")


def read_pdf(pdf):
    if not os.path.exists(pdf):
        return None, None
    info = subprocess.run(["pdfinfo", pdf], capture_output=True).stdout.decode("utf-8", "replace")
    creator = re.search(r"^Creator:\s*(.*)$", info, re.M)
    text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True).stdout.decode("utf-8", "replace")
    return (creator.group(1).strip() if creator else ""), collections.Counter(re.findall(r"\w+", text))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", action="append", required=True, help="LABEL=PATH of an odrevo-cli")
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()
    programs = [c.split("=", 1) for c in args.cli]
    with tempfile.TemporaryDirectory() as work:
        profile = os.path.join(work, "profile")
        convert(args.documents, os.path.join(work, "intact"), profile)
        intact = {d: read_pdf(pdf_of(os.path.join(work, "intact"), d))[1] for d in args.documents}
        damaged = []  # (document, damage, path)
        os.makedirs(os.path.join(work, "damaged"))
        for document in args.documents:
            stem, extension = os.path.splitext(os.path.basename(document))
            for label, damage in DAMAGES.items():
                path = os.path.join(work, "damaged", stem + "_" + label.replace(" ", "_").replace("+", "_") + extension)
                open(path, "wb").write(damage(document))
                damaged.append((document, label, path))
        results = collections.defaultdict(list)  # (kind, damage, program) -> [(right module, share)]
        for program_label, program in programs:
            out = os.path.join(work, "out_" + program_label)
            os.makedirs(out)
            subprocess.run([program, "-d", out] + [p for _, _, p in damaged],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            repaired = [os.path.join(out, "ODREP_" + os.path.basename(p)) for _, _, p in damaged]
            pdfs = os.path.join(work, "pdf_" + program_label)
            convert([r for r in repaired if os.path.exists(r)], pdfs, profile)
            for (document, label, _), output in zip(damaged, repaired):
                extension = os.path.splitext(document)[1].lower()
                creator, words = read_pdf(pdf_of(pdfs, output))
                total = sum(intact[document].values()) if intact[document] else 0
                share = sum((words & intact[document]).values()) / total if words is not None and total else 0.0
                right = creator == MODULES.get(extension)
                results[(MODULES.get(extension), label, program_label)].append((right, share))
                print(f"{program_label:8} {os.path.basename(output):52} module={creator or '-':8} text={share:6.1%}")
        print()
        for module in sorted({k[0] for k in results}):
            print(f"## {module}")
            header = "| damage | " + " | ".join(f"{p} right module | {p} text" for p, _ in programs) + " |"
            print(header)
            print("|" + "---|" * (1 + 2 * len(programs)))
            for label in DAMAGES:
                cells = []
                for program_label, _ in programs:
                    runs = results[(module, label, program_label)]
                    cells.append(f"{sum(r for r, _ in runs)}/{len(runs)}")
                    cells.append(f"{sum(s for _, s in runs) / len(runs):.2f}" if runs else "-")
                print(f"| {label} | " + " | ".join(cells) + " |")
            print()


if __name__ == "__main__":
    main()
