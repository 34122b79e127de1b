#!/usr/bin/python3
"""Carving on file-system images, for the closing note of the --carve work (not part of the tests).

Builds a quick-formatted FAT32 image of 320 MiB with 4 KiB clusters (mkfs.vfat + mtools) and an ext4 image of 128 MiB (mkfs.ext4 -E nodiscard +
debugfs), no mounting: a medium filled with other files, every other small one deleted, OpenDocument
text documents written into the holes (so many lie in pieces), then the file system made anew over
it. Then: testdisk's PhotoRec alone, PhotoRec followed by `odrevo-cli -r -d`, and `odrevo-cli --carve`.
Scored with LibreOffice: documents it opens, and the share of the original documents' words found again
(each original matched to the recovered text holding most of its words). Also MB/s of each.

Run: bench/carve_measure.py BUILD_DIR [WORK_DIR]   (python3-odf, mtools, dosfstools, e2fsprogs,
testdisk and LibreOffice installed)
"""
import collections
import glob
import os
import random
import shutil
import subprocess
import sys
import time

from odf.opendocument import OpenDocumentText
from odf.text import P
from odf import dc
from odf.draw import Frame, Image

CLI = os.path.join(sys.argv[1], "src/cli/odrevo-cli")
WORK = sys.argv[2] if len(sys.argv) > 2 else "/tmp/odrevo-carve-measure"
DOCUMENTS = 24
rng = random.Random(23)
LEXICON = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(3, 9))) for _ in range(4000)]


def run(argv, **kw):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def make_documents(folder):
    os.makedirs(folder, exist_ok=True)
    originals = {}
    for i in range(DOCUMENTS):
        words = [rng.choice(LEXICON) for _ in range(rng.randint(300, 6000))]
        doc = OpenDocumentText()
        doc.meta.addElement(dc.Title(text="Document %02d" % i))
        for start in range(0, len(words), 40):
            doc.text.addElement(P(text=" ".join(words[start:start + 40])))
        if i % 2 == 0:  # a picture (incompressible bytes) makes the document span many clusters
            href = doc.addPicture("Pictures/p%d.png" % i, "image/png", os.urandom(rng.randint(8, 90) * 1024))
            frame = Frame(width="2cm", height="2cm", anchortype="paragraph")
            frame.addElement(Image(href=href))
            p = P()
            p.addElement(frame)
            doc.text.addElement(p)
        path = os.path.join(folder, "doc%02d.odt" % i)
        doc.save(path)
        originals[path] = words
    return originals


def fillers(folder, count, low, high, prefix):
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i in range(count):
        path = os.path.join(folder, "%s%04d.bin" % (prefix, i))
        with open(path, "wb") as f:
            f.write(os.urandom(rng.randint(low, high)))
        paths.append(path)
    return paths


def fat32_image(image, documents, scratch):
    # FAT32 with 4 KiB clusters needs at least 65525 of them: 320 MiB.
    run(["truncate", "-s", "0", image])
    run(["truncate", "-s", "320M", image])
    run(["mkfs.vfat", "-F", "32", "-s", "8", image], check=True)
    big = fillers(scratch + "/big", 29, 10 << 20, 10 << 20, "big")
    small = fillers(scratch + "/small", 1400, 4 << 10, 48 << 10, "s")
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    run(["mcopy", "-i", image] + big + ["::/"], env=env, check=True)
    # Small files until the medium is full, so the documents can only go into the holes left below.
    run(["mmd", "-i", image, "::/small"], env=env, check=True)
    for start in range(0, len(small), 100):
        if run(["mcopy", "-i", image] + small[start:start + 100] + ["::/small/"], env=env).returncode != 0:
            break
    small = [p for p in small if run(["mdir", "-b", "-i", image, "::/small/" + os.path.basename(p)], env=env).returncode == 0]
    run(["mdel", "-i", image] + ["::/small/" + os.path.basename(p) for p in small[::2]], env=env)
    run(["mcopy", "-i", image] + documents + ["::/"], env=env, check=True)
    run(["mkfs.vfat", "-F", "32", "-s", "8", image], check=True)  # the quick format


def ext4_image(image, documents, scratch):
    run(["truncate", "-s", "0", image])
    run(["truncate", "-s", "128M", image])
    run(["mkfs.ext4", "-q", "-F", "-E", "nodiscard", "-b", "4096", image], check=True)
    big = fillers(scratch + "/big", 9, 10 << 20, 10 << 20, "big")
    small = fillers(scratch + "/small", 500, 4 << 10, 48 << 10, "s")
    commands = ["write %s %s" % (p, os.path.basename(p)) for p in big + small]
    commands += ["rm %s" % os.path.basename(p) for p in small[::2]]
    commands += ["write %s %s" % (p, os.path.basename(p)) for p in documents]
    with open(scratch + "/debugfs.cmd", "w") as f:
        f.write("\n".join(commands) + "\n")
    run(["debugfs", "-w", "-f", scratch + "/debugfs.cmd", image])
    run(["mkfs.ext4", "-q", "-F", "-E", "nodiscard", "-b", "4096", image], check=True)


def photorec(image, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    start = time.time()
    run(["photorec", "/d", out + "/recup", "/cmd", image,
         "partition_none,options,keep_corrupted_file,fileopt,everything,disable,zip,enable,search"], cwd=out)
    return time.time() - start


def texts_of(files, out):
    """LibreOffice's plain text of each file it opens."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    texts = {}
    for chunk in range(0, len(files), 40):
        run(["soffice", "-env:UserInstallation=file:///tmp/lo-issue-23", "--headless", "--convert-to", "txt:Text",
             "--outdir", out] + files[chunk:chunk + 40], timeout=900)
    for path in files:
        txt = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".txt")
        if os.path.exists(txt):
            with open(txt, encoding="utf-8", errors="replace") as f:
                texts[path] = f.read().split()
    return texts


def score(originals, texts):
    found = {path: collections.Counter(words) for path, words in texts.items()}
    total = shares = 0.0
    whole = 0
    for words in originals.values():
        want = collections.Counter(words)
        best = max((sum((want & got).values()) for got in found.values()), default=0)
        share = best / len(words)
        shares += share
        whole += share > 0.99  # LibreOffice's plain text may join a word or two at paragraph ends
        total += 1
    return shares / total, whole


def measure(name, build, originals, scratch):
    image = os.path.join(WORK, name + ".img")
    build(image, sorted(originals), scratch)
    size = os.path.getsize(image)
    results = []
    # PhotoRec alone: every zip-like file it wrote (it names OpenDocument files .odt/.sxw/.zip...).
    seconds = photorec(image, os.path.join(WORK, name + "-photorec"))
    carved = [p for p in glob.glob(os.path.join(WORK, name + "-photorec/recup*/*")) if not p.endswith(".xml")]
    texts = texts_of(carved, os.path.join(WORK, name + "-photorec-txt"))
    results.append(("PhotoRec", len(texts), score(originals, texts), size / seconds / 1e6, len(carved)))
    # PhotoRec then odrevo-cli -r on what it wrote (any extension: copies named .odt).
    renamed = os.path.join(WORK, name + "-photorec-odt")
    shutil.rmtree(renamed, ignore_errors=True)
    os.makedirs(renamed)
    for i, path in enumerate(carved):
        shutil.copy(path, os.path.join(renamed, "f%04d.odt" % i))
    repaired = os.path.join(WORK, name + "-photorec-repaired")
    shutil.rmtree(repaired, ignore_errors=True)
    os.makedirs(repaired)
    start = time.time()
    run([CLI, "-r", "-d", repaired, renamed])
    repair_seconds = time.time() - start
    files = glob.glob(os.path.join(repaired, "**/*.odt"), recursive=True)
    texts = texts_of(files, os.path.join(WORK, name + "-photorec-repaired-txt"))
    results.append(("PhotoRec + odrevo-cli", len(texts), score(originals, texts), size / (seconds + repair_seconds) / 1e6, len(files)))
    # odrevo-cli --carve.
    out = os.path.join(WORK, name + "-carve")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    start = time.time()
    run([CLI, "--carve", "-d", out, image])
    seconds = time.time() - start
    files = glob.glob(os.path.join(out, "*"))
    texts = texts_of(files, os.path.join(WORK, name + "-carve-txt"))
    results.append(("odrevo-cli --carve", len(texts), score(originals, texts), size / seconds / 1e6, len(files)))
    return results


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    originals = make_documents(os.path.join(WORK, "documents"))
    print("%d documents, %d words in all" % (len(originals), sum(len(w) for w in originals.values())))
    for name, build in (("fat32", fat32_image), ("ext4", ext4_image)):
        scratch = os.path.join(WORK, name + "-files")
        for method, opened, (share, whole), rate, written in measure(name, build, originals, scratch):
            print("%-6s %-22s files written %3d, LibreOffice opens %3d, words found %5.1f%%, documents whole %2d/%d, %6.1f MB/s"
                  % (name, method, written, opened, share * 100, whole, len(originals), rate))
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
