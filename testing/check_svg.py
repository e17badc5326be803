#!/usr/bin/env python3
"""The programs' SVG files read by real readers: an XML parser and librsvg.

Runs divtree, divdrop, divpool and divrisk with --svg on the examples and
on names that need escaping or are Latin-1; every file must parse as XML
(UTF-8, SVG 1.1, a viewBox and no fixed size, V(S) or E in the title) and
render with
rsvg-convert without a message, nothing drawn at the picture's edges (a
label of wide letters cut off). The bars of a chart must come longest
first.

Usage: check_svg.py DIVTREE DIVDROP DIVPOOL DIVRISK EXAMPLES_DIR. Exits 77
(skipped) when rsvg-convert is missing, after the XML checks.
"""
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
import xml.etree.ElementTree as ElementTree
from pathlib import Path

SVG = "{http://www.w3.org/2000/svg}"
ODD = b"3\nR&D\t0\t1\t2\nit's\t1\t0\t3\nx_y\xe9\t2\t3\t0\n"
# Names of the widest letters, in ASCII, Latin-1 (AE) and UTF-8 (CJK), and
# a negative loss, so that values stand left of the bars too.
WIDE_NAMES = ["W" * 10, "M" * 10, "\u00c6" * 10, "\u65e5\u672c\u8a9e", "short"]
WIDE = (b"5\n" + b"W" * 10 + b"\t0\t-1\t2\t4\t4\n" + b"M" * 10 + b"\t-1\t0\t3\t4\t4\n" +
        b"\xc6" * 10 + b"\t2\t3\t0\t4\t4\n" + WIDE_NAMES[3].encode() + b"\t4\t4\t4\t0\t5\n" +
        b"short\t4\t4\t4\t5\t0\n")
# Columns at each side of a picture where nothing may be drawn.
LONG_NAMES = ["Aberdeen_Angus_of_the_northern_highlands", "Hereford", "Simmental_Fleckvieh"]
LONG = ("3\n" + LONG_NAMES[0] + "\t0\t1\t2\n" + LONG_NAMES[1] + "\t1\t0\t3\n" + LONG_NAMES[2] +
        "\t2\t3\t0\n").encode()
EDGE = 4


def check_file(path, label, names, total="V(S) = "):
    faults = []
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        return [f"{label}: not well-formed XML: {error}"]
    if root.tag != SVG + "svg" or root.get("version") != "1.1":
        faults.append(f"{label}: root {root.tag} version {root.get('version')}")
    if root.get("viewBox") is None or root.get("width") or root.get("height"):
        faults.append(f"{label}: a viewBox and no fixed size expected")
    title = root.find(SVG + "title")
    if title is None or total not in title.text:
        faults.append(f"{label}: no title with {total.strip()}")
    texts = [t.text for t in root.iter(SVG + "text")]
    for name in names:
        if name not in texts:
            faults.append(f"{label}: no label {name!r} among {texts}")
    return faults


def chart_order(path, label):
    """The values beside the bars, top to bottom, must not grow in length."""
    root = ElementTree.parse(path).getroot()
    values = [float(t.text[:-1]) for t in root.iter(SVG + "text")
              if t.text and re.fullmatch(r"-?[0-9]+\.[0-9]+%", t.text)]
    lengths = [abs(v) for v in values]
    if not values or lengths != sorted(lengths, reverse=True):
        return [f"{label}: bars not longest first: {values}"]
    return []


def png_rows(data):
    """Width, bytes per pixel and the unfiltered rows of an 8-bit RGB or
    RGBA PNG without interlacing, as rsvg-convert writes it."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, compressed = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        at += 12 + length
    if depth != 8 or color not in (2, 6) or interlace:
        raise ValueError(f"PNG of depth {depth}, colour type {color}, interlace {interlace}")
    step = 3 if color == 2 else 4
    stride = width * step
    raw = zlib.decompress(compressed)
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                corner = previous[i - step] if i >= step else 0
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - corner), 2, corner))
                line[i] = (line[i] + near[2]) & 255
        rows.append(line)
        previous = line
    return width, step, rows


def drawn_at_edges(png, label):
    """A fault when anything but white stands in the outer columns."""
    width, step, rows = png_rows(png.read_bytes())
    edges = list(range(EDGE)) + list(range(width - EDGE, width))
    for x in edges:
        if any(min(row[x * step:x * step + 3]) < 200 for row in rows):
            side = "left" if x < EDGE else "right"
            return [f"{label}: drawn at the {side} edge (column {x} of {width}): cut off"]
    return []


def main():
    divtree, divdrop, divpool, divrisk, examples = sys.argv[1:6]
    examples = Path(examples)
    breeds = (examples / "breeds12.txt").read_bytes()
    breed_names = [line.split()[0].decode() for line in breeds.splitlines()[1:] if line.strip()]
    odd_names = ["R&D", "it's", "x_y\u00e9"]
    faults = []
    drawings = []
    with tempfile.TemporaryDirectory() as scratch:
        work = Path(scratch)
        (work / "breeds12.txt").write_bytes(breeds)
        (work / "odd.txt").write_bytes(ODD)
        (work / "gain.txt").write_bytes(b"3\nA 0 -1 5\nB -1 0 5\nC 5 5 0\n")
        (work / "wide.txt").write_bytes(WIDE)
        (work / "pool40.txt").write_bytes((examples / "pool40.txt").read_bytes())
        (work / "groups.txt").write_bytes((examples / "groups.txt").read_bytes())
        (work / "risks.txt").write_bytes((examples / "breeds12_risks.txt").read_bytes())
        (work / "odd_risks.txt").write_bytes(b"R&D 0.5\nit's 0.2\nx_y\xe9 0.9\n")
        (work / "replicates.txt").write_bytes((examples / "breeds12_replicates.txt").read_bytes())
        (work / "long.txt").write_bytes(LONG)
        (work / "ranges.txt").write_bytes((examples / "breeds12_ranges.txt").read_bytes())
        (work / "costs.txt").write_bytes((examples / "breeds12_costs.txt").read_bytes())
        (work / "within.txt").write_bytes((examples / "breeds12_within.txt").read_bytes())
        (work / "wide_within.txt").write_bytes(
            b"".join(line.split(b"\t")[0] + b" 0.%d\n" % (50 + k)
                     for k, line in enumerate(WIDE.splitlines()[1:])))
        (work / "wide_risks.txt").write_bytes(
            b"".join(line.split(b"\t")[0] + b" 0.5\n" for line in WIDE.splitlines()[1:]))
        runs = [
            ("tree of breeds12", [divtree, "--svg=t1.svg", "breeds12.txt"], "t1.svg",
             breed_names, False),
            ("tree of odd names", [divtree, "--svg=t2.svg", "odd.txt"], "t2.svg", odd_names, False),
            ("chart of breeds12", [divdrop, "--svg=c1.svg", "breeds12.txt"], "c1.svg",
             breed_names, True),
            ("chart of odd names", [divdrop, "--svg=c2.svg", "odd.txt"], "c2.svg", odd_names, True),
            ("chart of a negative loss", [divdrop, "--svg=c3.svg", "gain.txt"], "c3.svg",
             ["A", "B", "C"], True),
            ("tree of wide names", [divtree, "--svg=t3.svg", "wide.txt"], "t3.svg", WIDE_NAMES,
             False),
            ("chart of wide names", [divdrop, "--svg=c4.svg", "wide.txt"], "c4.svg", WIDE_NAMES,
             True),
            ("chart of groups, estimated", [divpool, "--svg=g1.svg", "pool40.txt", "50"], "g1.svg",
             ["Group 1"], True),
            ("tree with support", [divtree, "--replicates=replicates.txt", "--svg=t4.svg",
                                   "breeds12.txt"], "t4.svg", breed_names + ["100"], False),
            ("chart with whiskers", [divdrop, "--replicates=replicates.txt", "--svg=c5.svg",
                                     "breeds12.txt"], "c5.svg", breed_names, True),
            ("scores with whiskers", [divdrop, "--within=within.txt", "--fst=0.1",
                                      "--replicates=replicates.txt", "--svg=s1.svg",
                                      "breeds12.txt"], "s1_combined.svg", breed_names, False),
            ("scores of wide names", [divdrop, "--within=wide_within.txt", "--svg=s2.svg",
                                      "wide.txt"], "s2_combined.svg", WIDE_NAMES, False),
            ("tree of long names", [divtree, "--long-names", "--svg=t5.svg", "long.txt"], "t5.svg",
             LONG_NAMES, False),
            ("chart of long names", [divdrop, "--long-names", "--svg=c6.svg", "long.txt"],
             "c6.svg", LONG_NAMES, True),
            ("chart of risks", [divrisk, "--svg=r1.svg", "breeds12.txt", "risks.txt"], "r1.svg",
             breed_names, True),
            ("chart of risks with whiskers", [divrisk, "--replicates=replicates.txt",
                                              "--svg=r3.svg", "breeds12.txt", "risks.txt"],
             "r3.svg", breed_names, True),
            ("chart of risks of odd names", [divrisk, "--svg=r2.svg", "odd.txt", "odd_risks.txt"],
             "r2.svg", odd_names, True),
            ("chart of risks with the ranges' whiskers",
             [divrisk, "--svg=r6.svg", "breeds12.txt", "ranges.txt"], "r6.svg", breed_names, True),
            ("plan of breeds12 with costs",
             [divrisk, "--svg=r4.svg", "--plan", "--costs=costs.txt", "breeds12.txt", "risks.txt"],
             "r4_plan.svg", [n for n in breed_names if n != "Holstein"], False),
            ("plan of wide names", [divrisk, "--svg=r5.svg", "--plan", "wide.txt", "wide_risks.txt"],
             "r5_plan.svg", WIDE_NAMES, False),
        ]
        for label, command, name, names, is_chart in runs:
            run = subprocess.run(command, cwd=work, capture_output=True, stdin=subprocess.DEVNULL)
            if run.returncode != 0:
                faults.append(f"{label}: status {run.returncode}: {run.stderr!r}")
                continue
            total = "E = " if command[0] == divrisk and "_plan" not in name else "V(S) = "
            new = check_file(work / name, label, names, total)
            if is_chart and not new:
                new = chart_order(work / name, label)
            faults += new
            drawings.append((label, work / name))
        renderer = shutil.which("rsvg-convert")
        if renderer is not None:
            for label, path in drawings:
                png = path.with_suffix(".png")
                run = subprocess.run([renderer, "-o", str(png), str(path)], capture_output=True)
                if run.returncode != 0 or run.stderr:
                    faults.append(f"{label}: rsvg-convert {run.returncode}: {run.stderr!r}")
                else:
                    faults += drawn_at_edges(png, label)
    for fault in faults:
        print(fault)
    print(f"{len(drawings)} drawings read, {len(faults)} faults")
    if faults:
        sys.exit(1)
    if renderer is None:
        print("rsvg-convert is not installed: rendering skipped")
        sys.exit(77)


if __name__ == "__main__":
    main()
