#!/usr/bin/env python3
"""The programs' SVG files read by real readers: an XML parser and librsvg.

Runs divtree, divdrop and divpool with --svg on the examples and on names
that need escaping or are Latin-1; every file must parse as XML (UTF-8,
SVG 1.1, a viewBox and no fixed size, V(S) in the title) and render with
rsvg-convert without a message. The bars of a chart must come longest
first.

Usage: check_svg.py DIVTREE DIVDROP DIVPOOL EXAMPLES_DIR. Exits 77
(skipped) when rsvg-convert is missing, after the XML checks.
"""
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

SVG = "{http://www.w3.org/2000/svg}"
ODD = b"3\nR&D\t0\t1\t2\nit's\t1\t0\t3\nx_y\xe9\t2\t3\t0\n"


def check_file(path, label, names):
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
    if title is None or "V(S) = " not in title.text:
        faults.append(f"{label}: no title with V(S)")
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


def main():
    divtree, divdrop, divpool, examples = sys.argv[1:5]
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
        (work / "pool40.txt").write_bytes((examples / "pool40.txt").read_bytes())
        (work / "groups.txt").write_bytes((examples / "groups.txt").read_bytes())
        runs = [
            ("tree of breeds12", [divtree, "--svg=t1.svg", "breeds12.txt"], "t1.svg",
             breed_names, False),
            ("tree of odd names", [divtree, "--svg=t2.svg", "odd.txt"], "t2.svg", odd_names, False),
            ("chart of breeds12", [divdrop, "--svg=c1.svg", "breeds12.txt"], "c1.svg",
             breed_names, True),
            ("chart of odd names", [divdrop, "--svg=c2.svg", "odd.txt"], "c2.svg", odd_names, True),
            ("chart of a negative loss", [divdrop, "--svg=c3.svg", "gain.txt"], "c3.svg",
             ["A", "B", "C"], True),
            ("chart of groups, estimated", [divpool, "--svg=g1.svg", "pool40.txt", "50"], "g1.svg",
             ["Group 1"], True),
        ]
        for label, command, name, names, is_chart in runs:
            run = subprocess.run(command, cwd=work, capture_output=True, stdin=subprocess.DEVNULL)
            if run.returncode != 0:
                faults.append(f"{label}: status {run.returncode}: {run.stderr!r}")
                continue
            new = check_file(work / name, label, names)
            if is_chart and not new:
                new = chart_order(work / name, label)
            faults += new
            drawings.append((label, work / name))
        renderer = shutil.which("rsvg-convert")
        if renderer is not None:
            for label, path in drawings:
                run = subprocess.run([renderer, "-o", str(path.with_suffix(".png")), str(path)],
                                     capture_output=True)
                if run.returncode != 0 or run.stderr:
                    faults.append(f"{label}: rsvg-convert {run.returncode}: {run.stderr!r}")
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
