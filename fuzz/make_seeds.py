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


def local_header(name, data, method=0, flags=0, sizes=None, crc=0):
    compressed, uncompressed = sizes if sizes else (len(data), len(data))
    return (b"PK\x03\x04" + struct.pack("<HHHHHIIIHH", 20, flags, method, 0, 0, crc, compressed, uncompressed,
                                        len(name), 0) + name + data)


def flipped(stream, bit):
    """`stream` with one bit flipped (byte * 8 + bit, 0 the lowest)."""
    damaged = bytearray(stream)
    damaged[bit // 8] ^= 1 << (bit % 8)
    return bytes(damaged)


def archive(entries):
    """A ZIP archive written part by part, as a writer that streams would: (name, data, method, flags) each;
    with flag bit 3 the CRC-32 and sizes follow the data in a descriptor. A part given as a dict may also
    name bits to flip in its data as written ("flips"), a size to record instead of the true one
    ("recorded_size") or no descriptor at all ("descriptor": False)."""
    body, directory = b"", b""
    for entry in entries:
        part = entry if isinstance(entry, dict) else dict(zip(("name", "data", "method", "flags"), entry))
        name, data, method, flags = part["name"], part["data"], part.get("method", 0), part.get("flags", 0)
        packed = raw_deflate(data) if method == 8 else data
        for bit in part.get("flips", ()):
            packed = flipped(packed, bit)
        crc, sizes = zlib.crc32(data), (len(packed), part.get("recorded_size", len(data)))
        offset = len(body)
        if flags & 8:
            body += local_header(name, packed, method, flags, (0, 0))
            if part.get("descriptor", True):
                body += b"PK\x07\x08" + struct.pack("<III", crc, *sizes)
        else:
            body += local_header(name, packed, method, flags, sizes, crc)
        directory += (b"PK\x01\x02" + struct.pack("<HHHHHHIIIHHHHHII", 20, 20, flags, method, 0, 0, crc, *sizes,
                                                  len(name), 0, 0, 0, 0, 0, offset) + name)
    count = len(entries)
    return body + directory + b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, count, count, len(directory), len(body), 0)


def miniature(drawing, keep=160):
    """The drawing in a kilobyte or two: its mimetype, its content.xml and one part of every other kind
    (folder, extension, method, streamed or not), each cut to its first bytes. Every part is a file the
    target writes, so parts that differ only in name are left out."""
    with zipfile.ZipFile(io.BytesIO(drawing)) as source:
        kinds, parts = set(), []
        for i in source.infolist():
            folder, _, leaf = i.filename.rpartition("/")
            kind = (folder if leaf else "", leaf.rpartition(".")[2] if leaf else "/", i.compress_type, i.flag_bits & 8)
            if i.filename in ("mimetype", "content.xml") or kind not in kinds:
                kinds.add(kind)
                parts.append((i.filename.encode(), source.read(i)[:keep], i.compress_type, i.flag_bits))
        return archive(parts)


def refused_at(stream):
    """The byte of a raw deflate stream at which zlib refuses it, or None when it inflates to its end."""
    inflater = zlib.decompressobj(-15)
    for at in range(len(stream)):
        try:
            inflater.decompress(stream[at:at + 1])
        except zlib.error:
            return at
    return None


def loud_flip(packed):
    """A bit from the middle on whose flip zlib refuses within two bytes: the search tries the bits just
    before the first sign of damage first, so the fuzz targets' few tries still reach a restoration."""
    for bit in range(len(packed) * 4, len(packed) * 8):
        refused = refused_at(flipped(packed, bit))
        if refused is not None and refused * 8 < bit + 16:
            return bit
    raise ValueError("no such bit")


def silent_flip(packed, text):
    """A bit from the middle on whose flip leaves a stream that inflates to its end at the same size, with
    other bytes: only the CRC-32 tells."""
    for bit in range(len(packed) * 4, len(packed) * 8):
        try:
            out = zlib.decompressobj(-15).decompress(flipped(packed, bit))
        except zlib.error:
            continue
        if len(out) == len(text) and out != text:
            return bit
    raise ValueError("no such bit")


def damaged_archives():
    """Small archives with the damage the restoration is for: a flipped bit in a deflated part (one that
    breaks the stream, one that does not, two) and in a stored part, a wrong size in a header, a descriptor
    lost."""
    text = (b'<?xml version="1.0"?><office:document-content><office:body><office:drawing>' +
            b"".join(b'<draw:page draw:name="p%d"><draw:rect svg:x="%dcm"/></draw:page>' % (i, i) for i in range(12)) +
            b"</office:drawing></office:body></office:document-content>")
    packed = raw_deflate(text)
    loud, silent = loud_flip(packed), silent_flip(packed, text)
    mimetype = (b"mimetype", b"application/vnd.oasis.opendocument.graphics", 0, 0)
    content = {"name": b"content.xml", "data": text, "method": 8, "flags": 0}
    return {
        "flip-deflated": archive([mimetype, dict(content, flips=[loud])]),
        "flip-silent": archive([mimetype, dict(content, flips=[silent])]),
        "flip-two": archive([mimetype, dict(content, flips=[loud, len(packed) * 8 - 40])]),
        "flip-stored": archive([mimetype, dict(content, method=0, flips=[800])]),
        "wrong-size": archive([mimetype, dict(content, recorded_size=len(text) ^ 0x400)]),
        "lost-descriptor": archive([mimetype, dict(content, flags=8, descriptor=False),
                                    (b"styles.xml", b"<office:styles/>", 8, 8)]),
    }


def small_archives(drawings):
    """Archives a damaged drawing is made of: stored, deflated, streamed, cut, with odd names; each test
    drawing in miniature; the damage the restoration undoes. All of a few kilobytes: the scan-and-extract
    target writes every input out and extracts each part to a file of its own, so its inputs are kept
    small."""
    text = b"<office:document-content>" + b"<draw:page/>" * 40 + b"</office:document-content>"
    seeds = {}
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        archive.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.graphics")
        # ZipInfo's fixed date: a name alone takes the time of day, and the seed would differ on every run.
        archive.writestr(zipfile.ZipInfo("content.xml"), text, compress_type=zipfile.ZIP_DEFLATED)
        archive.writestr(zipfile.ZipInfo("Pictures/a.png"), b"\x89PNG\r\n\x1a\n" + bytes(64))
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
        seeds["miniature-" + name] = miniature(data)
    seeds.update(damaged_archives())
    return seeds


def whole(drawings):
    """The test drawings as they are."""
    return {"drawing-" + name: data for name, data in drawings.items()}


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


def second_check_inputs(drawings):
    """Second-check inputs: a kind byte (1: an XML part), then the bytes: the drawings' pictures and XML
    parts, cut to 64 KiB."""
    seeds = {}
    for name, data in drawings.items():
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            for part in archive.namelist():
                if part.endswith(".png") or part.endswith(".xml"):
                    kind = b"\x01" if part.endswith(".xml") else b"\x00"
                    seeds[name + "-" + part.replace("/", "-")] = kind + archive.read(part)[:65536]
    return seeds


def main():
    target, data_folder, corpus = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    drawings = {p.stem: p.read_bytes() for p in sorted(data_folder.glob("*.odg"))}
    seeds = {
        "scan_extract_fuzz": lambda: small_archives(drawings),
        "archive_reader_fuzz": lambda: {**{"container-" + k: b"\x00" + v for k, v in
                                           {**small_archives(drawings), **whole(drawings)}.items()},
                                        **raw_streams()},
        "archive_writer_fuzz": writer_records,
        "package_fuzz": lambda: package_records(drawings),
        "screening_decoder_fuzz": lambda: screen_inputs(drawings),
        "second_check_fuzz": lambda: second_check_inputs(drawings),
    }[target]()
    corpus.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (corpus / ("seed-" + name)).write_bytes(data)


if __name__ == "__main__":
    main()
