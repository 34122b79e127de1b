#!/usr/bin/python3
"""Password-protected drawings, damaged four ways, through LibreOffice alone and through Odrevo.

    /usr/bin/python3 bench/locked_measure.py ODREVO_CLI PASSWORD_FILE LOCKED.odg:ORIGINAL.odg...

Each LOCKED drawing (made by tests/data/sources/make_locked.py from ORIGINAL) is damaged four ways:
intact, central directory cut off, one bit flipped in content.xml's data, content.xml's local header
zeroed. For each, LibreOffice (given the password) opens the damaged file itself, Odrevo's rescue without
the password and Odrevo's rescue with it. Printed: how many open, and the share of ORIGINAL's words that
the opened files show (counted with repeats).
"""
import collections
import io
import json
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
OPENER = os.path.join(HERE, "..", "tests", "support", "open_with_password.py")


def entry_offsets(data, name):
    with zipfile.ZipFile(io.BytesIO(bytes(data))) as z:
        i = z.getinfo(name)
    off = i.header_offset
    n, e = struct.unpack("<HH", data[off + 26:off + 30])
    return off, off + 30 + n + e, i.compress_size


def damages(data):
    yield "intact", bytes(data)
    end = bytes(data).rfind(b"PK\x05\x06")
    directory = struct.unpack("<I", data[end + 16:end + 20])[0]
    yield "directory cut", bytes(data[:directory])
    header, body, size = entry_offsets(data, "content.xml")
    flipped = bytearray(data)
    flipped[body + size // 2] ^= 0x08
    yield "one bit flipped", bytes(flipped)
    zeroed = bytearray(data)
    zeroed[header:header + 30] = b"\0" * 30
    yield "local header zeroed", bytes(zeroed)


def words(text):
    return collections.Counter(text.split())


def main(argv):
    cli, password_file, pairs = argv[0], argv[1], [a.split(":") for a in argv[2:]]
    work = tempfile.mkdtemp(prefix="locked_measure_")
    inputs, rows = [], []
    for locked, original in pairs:
        data = bytearray(open(locked, "rb").read())
        base = os.path.splitext(os.path.basename(locked))[0]
        for title, damaged in damages(data):
            path = os.path.join(work, "%s_%s.odg" % (base, title.replace(" ", "_")))
            open(path, "wb").write(damaged)
            rows.append((base, title, path, original))
    outs = {}
    for mode, extra in (("odrevo", []), ("odrevo+password", ["--password-file", password_file])):
        out = os.path.join(work, mode)
        os.mkdir(out)
        subprocess.run([cli, "-d", out] + extra + [r[2] for r in rows], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        outs[mode] = out
    files = sorted({r[3] for r in rows})
    for base, title, path, original in rows:
        files += [path] + [os.path.join(outs[m], "ODREP_" + os.path.basename(path)) for m in outs]
    result = subprocess.run(["/usr/bin/python3", OPENER, password_file] + files, capture_output=True, text=True)
    seen = {}
    for line in result.stdout.splitlines():
        r = json.loads(line)
        seen[r["file"]] = r
    totals = collections.defaultdict(lambda: [0, 0, 0])  # opened, words found, words in all
    print("%-22s %-20s %-28s %-28s %-28s" % ("drawing", "damage", "LibreOffice alone", "Odrevo", "Odrevo + password"))
    for base, title, path, original in rows:
        reference = words(seen.get(original, {}).get("text", ""))
        cells = []
        for mode, file in (("alone", path),) + tuple((m, os.path.join(outs[m], "ODREP_" + os.path.basename(path)))
                                                     for m in outs):
            r = seen.get(file, {"opened": False, "text": ""})
            found = sum((words(r["text"]) & reference).values()) if r["opened"] else 0
            total = sum(reference.values())
            t = totals[mode]
            t[0] += r["opened"]
            t[1] += found
            t[2] += total
            cells.append("%-6s %4d/%-4d words" % ("opens" if r["opened"] else "no", found, total))
        print("%-22s %-20s %-28s %-28s %-28s" % (base, title, *cells))
    for mode, (opened, found, total) in totals.items():
        print("%s: %d of %d open, %.0f%% of the words" % (mode, opened, len(rows), 100.0 * found / max(total, 1)))


if __name__ == "__main__":
    main(sys.argv[1:])
