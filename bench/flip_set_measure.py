#!/usr/bin/env python3
"""How many drawings with flipped bits in content.xml come back byte for byte, and how long each took.

For each drawing given, makes 12 copies with one bit flipped (spread evenly over content.xml's compressed
data, each at a different bit of its byte) and 12 with two bits flipped (the second 1 KiB or, turn about,
4 KiB after the first, closer where the data is shorter). Repairs each copy alone with the odrevo-cli
given (--extract-to) and counts those whose content.xml equals the intact drawing's. Prints one line per
drawing and the totals, with the worst and the median time of one repair. Run by hand:
  bench/flip_set_measure.py build/src/cli/odrevo-cli tests/data/*.odg /tmp/long.odg
"""
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

FLIPS = 12


def content_data(data, path):
    info = zipfile.ZipFile(path).getinfo("content.xml")
    name_length, extra_length = struct.unpack("<HH", data[info.header_offset + 26:info.header_offset + 30])
    return info.header_offset + 30 + name_length + extra_length, info.compress_size


def damaged_copies(path):
    """(label, bytes) of every damaged copy of `path`."""
    data = open(path, "rb").read()
    start, size = content_data(data, path)
    copies = []
    for k in range(FLIPS):
        byte = start + size * (2 * k + 1) // (2 * FLIPS)
        damaged = bytearray(data)
        damaged[byte] ^= 1 << (k * 3 % 8)
        copies.append(("single", bytes(damaged)))
    for k in range(FLIPS):
        apart = 1024 if k % 2 == 0 else 4096
        apart = min(apart, size // 3)
        first = start + (size - apart) * (2 * k + 1) // (2 * FLIPS)
        damaged = bytearray(data)
        damaged[first] ^= 1 << (k * 3 % 8)
        damaged[first + apart] ^= 1 << ((k * 5 + 2) % 8)
        copies.append(("double", bytes(damaged)))
    return copies


def repaired_content(cli, damaged, work):
    source = os.path.join(work, "drawing.odg")
    with open(source, "wb") as f:
        f.write(damaged)
    out = tempfile.mkdtemp(dir=work)
    began = time.monotonic()
    subprocess.run([cli, "--extract-to", out, source], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    spent = time.monotonic() - began
    extracted = os.path.join(out, "drawing.odg0", "content.xml")
    return (open(extracted, "rb").read() if os.path.exists(extracted) else None), spent


def main():
    cli, drawings = sys.argv[1], sys.argv[2:]
    totals = {"single": [0, 0], "double": [0, 0]}
    times = []
    with tempfile.TemporaryDirectory() as work:
        for path in drawings:
            intact = zipfile.ZipFile(path).read("content.xml")
            counts = {"single": [0, 0], "double": [0, 0]}
            for label, damaged in damaged_copies(path):
                content, spent = repaired_content(cli, damaged, work)
                times.append(spent)
                counts[label][0] += content == intact
                counts[label][1] += 1
            for label in counts:
                totals[label][0] += counts[label][0]
                totals[label][1] += counts[label][1]
            print(f"{os.path.basename(path)}: single {counts['single'][0]}/{counts['single'][1]}, "
                  f"two flips {counts['double'][0]}/{counts['double'][1]}")
    print(f"all: single {totals['single'][0]}/{totals['single'][1]}, two flips "
          f"{totals['double'][0]}/{totals['double'][1]}; per repair median {statistics.median(times):.2f} s, "
          f"worst {max(times):.2f} s")


if __name__ == "__main__":
    main()
