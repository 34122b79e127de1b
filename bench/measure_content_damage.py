#!/usr/bin/env python3
"""Damage that no bit restoration can undo, inside content.xml's compressed data: a zeroed stretch of
512 B and of 4 KiB, and 200 bytes cut out, each at 25, 50 and 75 % of the entry's data. Every damaged
drawing is repaired and saved by each odrevo-cli given; LibreOffice then converts each program's saved
drawings in one run. Prints, per program, how many LibreOffice opened and the share of the intact
drawings' words found again in the content.xml of those it opened (a refused drawing counts as none).

With --inside-text the same damage lands in content.xml's own bytes instead, in the middle of the
paragraph at 25, 50 and 75 % of the paragraphs inside text boxes (of all paragraphs where a drawing has
no text box), and the drawing is zipped again whole: the archive is sound and only the XML is damaged,
so what the XML rescue keeps after the damage shows (damage in the compressed data mostly takes
everything after it with it, before any XML is read).

--sizes ZERO,ZERO,CUT changes the three stretches (say 24,64,16: inside a short drawing's text box
the default sizes run to the end of the part, leaving nothing after the damage to keep).

  bench/measure_content_damage.py [--inside-text] [--sizes 512,4096,200] WORKDIR DRAWING.odg... -- LABEL=CLI...
"""
import collections
import html
import os
import re
import struct
import subprocess
import sys
import zipfile

DAMAGES = [("zero512", 512, "zero"), ("zero4k", 4096, "zero"), ("cut200", 200, "cut")]
PLACES = [25, 50, 75]


def content_data_span(data):
    with zipfile.ZipFile(open_bytes(data)) as z:
        info = z.getinfo("content.xml")
    name_len, extra_len = struct.unpack("<HH", data[info.header_offset + 26:info.header_offset + 30])
    start = info.header_offset + 30 + name_len + extra_len
    return start, info.compress_size


def open_bytes(data):
    import io
    return io.BytesIO(data)


def damaged(data, size, kind, percent):
    start, length = content_data_span(data)
    at = start + length * percent // 100
    end = min(at + size, start + length)
    if kind == "zero":
        return data[:at] + bytes(end - at) + data[end:]
    return data[:at] + data[end:]


def paragraph_middles(content):
    """The middle of each paragraph's text inside text boxes (of every paragraph when there is none)."""
    boxes = [(m.start(), m.end()) for m in re.finditer(rb"<draw:text-box[ >].*?</draw:text-box>", content, re.S)]
    middles = []
    for m in re.finditer(rb"<text:p(?: [^>]*)?>(.*?)</text:p>", content, re.S):
        if m.end(1) > m.start(1) and (not boxes or any(b <= m.start() < e for b, e in boxes)):
            middles.append((m.start(1) + m.end(1)) // 2)
    return middles


def damaged_inside_text(data, size, kind, percent):
    """The drawing zipped again whole, its content.xml damaged in the middle of a paragraph."""
    with zipfile.ZipFile(open_bytes(data)) as z:
        entries = [(info, z.read(info)) for info in z.infolist()]
    out = open_bytes(b"")
    with zipfile.ZipFile(out, "w") as z:
        for info, body in entries:
            if info.filename == "content.xml":
                middles = paragraph_middles(body) or [len(body) * percent // 100]
                at = middles[min(len(middles) - 1, len(middles) * percent // 100)]
                end = min(at + size, len(body))
                body = body[:at] + (bytes(end - at) if kind == "zero" else b"") + body[end:]
            z.writestr(info, body)
    return out.getvalue()


def words_of(content):
    text = re.sub(r"<[^>]*>", " ", content)
    return collections.Counter(html.unescape(text).split())


def content_words(path):
    try:
        with zipfile.ZipFile(path) as z:
            return words_of(z.read("content.xml").decode("utf-8", "replace"))
    except (zipfile.BadZipFile, KeyError, OSError):
        return collections.Counter()


def main():
    args = sys.argv[1:]
    inside_text = "--inside-text" in args
    if inside_text:
        args.remove("--inside-text")
    damage = damaged_inside_text if inside_text else damaged
    damages = DAMAGES
    if "--sizes" in args:
        at = args.index("--sizes")
        zero, zero2, cut = (int(n) for n in args[at + 1].split(","))
        damages = [(f"zero{zero}", zero, "zero"), (f"zero{zero2}", zero2, "zero"), (f"cut{cut}", cut, "cut")]
        del args[at:at + 2]
    split = args.index("--")
    work, drawings, programs = args[0], args[1:split], [a.split("=", 1) for a in args[split + 1:]]
    os.makedirs(work + "/damaged", exist_ok=True)
    intact_words = {}
    cases = []
    for drawing in drawings:
        base = os.path.splitext(os.path.basename(drawing))[0]
        data = open(drawing, "rb").read()
        intact_words[base] = content_words(drawing)
        for title, size, kind in damages:
            for percent in PLACES:
                name = f"{base}_{title}_{percent}.odg"
                with open(f"{work}/damaged/{name}", "wb") as out:
                    out.write(damage(data, size, kind, percent))
                cases.append((base, name))
    saved = []
    for label, cli in programs:
        out = f"{work}/{label}"
        os.makedirs(out, exist_ok=True)
        subprocess.run([cli, "-d", out] + [f"{work}/damaged/{name}" for _, name in cases],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        saved += [f"{out}/ODREP_{name}" for _, name in cases if os.path.exists(f"{out}/ODREP_{name}")]
    os.makedirs(work + "/pdf", exist_ok=True)
    # One LibreOffice run for everything; each program's outputs go to a folder of their own.
    for label, _ in programs:
        files = [f for f in saved if f.startswith(f"{work}/{label}/")]
        subprocess.run(["timeout", "1200", "soffice", f"-env:UserInstallation=file://{work}/lo", "--headless",
                        "--convert-to", "pdf", "--outdir", f"{work}/pdf/{label}"] + files,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for label, _ in programs:
        opened = found = total = 0
        rows = []
        per_drawing = collections.defaultdict(lambda: [0, 0])
        for base, name in cases:
            pdf = f"{work}/pdf/{label}/ODREP_{name[:-4]}.pdf"
            ok = os.path.exists(pdf)
            intact = intact_words[base]
            got = content_words(f"{work}/{label}/ODREP_{name}") if ok else collections.Counter()
            share = sum((intact & got).values())
            opened += ok
            found += share
            total += sum(intact.values())
            per_drawing[base][0] += share
            per_drawing[base][1] += sum(intact.values())
            rows.append(f"  {name}: {'opens' if ok else 'REFUSED/none'} words {share}/{sum(intact.values())}")
        print(f"{label}: LibreOffice opens {opened}/{len(cases)}; words found again {found}/{total} = "
              f"{found / total:.3f}")
        # The pooled share weighs each drawing by its words (a long drawing outweighs a short one a
        # hundredfold); the mean of the drawings' own shares weighs them alike.
        shares = {base: got / max(of, 1) for base, (got, of) in per_drawing.items()}
        print("  per drawing: " + ", ".join(f"{base} {share:.3f}" for base, share in shares.items()) +
              f"; mean {sum(shares.values()) / len(shares):.3f}")
        print("\n".join(rows))


if __name__ == "__main__":
    main()
