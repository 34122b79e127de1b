#!/usr/bin/env python3
"""Writes the seed corpus of one fuzz target: the test drawings and small archives made here.

Usage: make_seeds.py TARGET DATA_FOLDER CORPUS_FOLDER. Standard library only; seeds that are already
there are written again with the same bytes, so the corpus only grows with what the fuzzer finds.
"""
import io
import pathlib
import struct
import sys
import zipfile
import zlib


def raw_deflate(data):
    packer = zlib.compressobj(8, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush()


def local_header(name, data, method=0, flags=0, sizes=None):
    compressed, uncompressed = sizes if sizes else (len(data), len(data))
    return (b"PK\x03\x04" + struct.pack("<HHHHHIIIHH", 20, flags, method, 0, 0, 0, compressed, uncompressed,
                                        len(name), 0) + name + data)


def small_archives(drawings):
    """Archives a damaged drawing is made of: stored, deflated, streamed, cut, with odd names."""
    text = b"<office:document-content>" + b"<draw:page/>" * 40 + b"</office:document-content>"
    seeds = {}
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        archive.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.graphics")
        archive.writestr("content.xml", text, compress_type=zipfile.ZIP_DEFLATED)
        archive.writestr("Pictures/a.png", b"\x89PNG\r\n\x1a\n" + bytes(64))
    seeds["zipfile"] = out.getvalue()
    seeds["cut"] = seeds["zipfile"][: len(seeds["zipfile"]) // 2]
    packed = raw_deflate(text)
    seeds["streamed"] = (local_header(b"content.xml", packed, 8, 8, (0, 0)) +
                         b"PK\x07\x08" + struct.pack("<III", 0, len(packed), len(text)) +
                         local_header(b"styles.xml", b"<s/>"))
    seeds["names"] = b"".join(local_header(n, b"x") for n in
                              (b"../up", b"/abs", b"C:\\c", b"a\0b", b"Pictures/", b"a/./b/../c"))
    seeds["claims"] = local_header(b"big", b"0123456789", 8, 0, (10, 0xFFFFFFFF))
    for name, data in drawings.items():
        seeds["drawing-" + name] = data
    return seeds


def raw_streams():
    """Raw-mode reader inputs: mode byte 1, the claimed sizes, then the stream."""
    seeds = {}
    for i, text in enumerate((b"", b"a", b"hello " * 100, bytes(range(256)) * 8)):
        packed = raw_deflate(text)
        seeds["raw%d" % i] = b"\x01" + struct.pack("<II", len(packed), len(text)) + packed
        seeds["short%d" % i] = b"\x01" + struct.pack("<II", len(packed), len(text) + 7) + packed[:-1]
    return seeds


def screen_inputs(drawings):
    """Screening decoder inputs: a rules byte, a two-byte place for the flipped bit, then the stream."""
    seeds = {}
    texts = {"text": b"<draw:rect svg:x=\"1cm\"/>" * 200, "noise": bytes((i * 7919) % 251 for i in range(3000))}
    for name, data in drawings.items():
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            if "content.xml" in archive.namelist():
                texts[name] = archive.read("content.xml")[:200000]
    for name, text in texts.items():
        packed = raw_deflate(text)
        seeds[name] = b"\x03" + struct.pack("<H", len(packed) * 4) + packed
        fixed = zlib.compressobj(6, zlib.DEFLATED, -15, 8, zlib.Z_FIXED)
        seeds[name + "-fixed"] = b"\x01" + struct.pack("<H", 77) + fixed.compress(text[:5000]) + fixed.flush()
    return seeds


def writer_records():
    """Writer inputs: kind byte, name length and bytes, data length and bytes."""
    def record(kind, name, data):
        return bytes([kind, len(name)]) + name + struct.pack("<H", len(data)) + data
    return {
        "drawing": record(0, b"mimetype", b"application/vnd.oasis.opendocument.graphics") +
                   record(0, b"content.xml", b"<c/>" * 50) + record(1, b"Pictures/", b"") +
                   record(0, b"Pictures\\a.png", bytes(300)),
        "duplicates": record(0, b"a", b"1") + record(0, b"a", b"2") + record(0, b"A", b"3"),
        "latin1": record(0, "Grafik_Größe_é".encode("latin-1"), b"x") + record(0, b"", b"") +
                  record(0, b"x" * 255, b"y"),
    }


def package_records(drawings):
    """Package inputs: name choice (below 128 a known part), content length and bytes."""
    seeds = {}
    for name, data in drawings.items():
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            parts = {"content.xml": 0, "styles.xml": 1, "META-INF/manifest.xml": 2, "mimetype": 3}
            seed = b""
            for part, choice in parts.items():
                if part in archive.namelist():
                    content = archive.read(part)[:65535]
                    seed += bytes([choice]) + struct.pack("<H", len(content)) + content
            seeds["parts-" + name] = seed
    return seeds


def main():
    target, data_folder, corpus = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    drawings = {p.stem: p.read_bytes() for p in sorted(data_folder.glob("*.odg"))}
    seeds = {
        "scan_extract_fuzz": lambda: small_archives(drawings),
        "archive_reader_fuzz": lambda: {**{"container-" + k: b"\x00" + v for k, v in small_archives(drawings).items()},
                                        **raw_streams()},
        "archive_writer_fuzz": writer_records,
        "package_fuzz": lambda: package_records(drawings),
        "screening_decoder_fuzz": lambda: screen_inputs(drawings),
    }[target]()
    corpus.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (corpus / ("seed-" + name)).write_bytes(data)


if __name__ == "__main__":
    main()
