#!/usr/bin/env python3
"""divtree's Newick file read by other programs' readers: Bio.Phylo, and
R's ape where it is installed.

For each matrix: the file is UTF-8, the leaves are the elements in divtree's
leaf order, labelled by their names in UTF-8 (Latin-1 when a name is not
UTF-8) with a suffix .2, .3, ... that makes a repeated name unique; for every
row of the best path the common ancestor of its representative and its link
stands the row's distance above the leaves; no length has more than 15
significant digits, and none more decimals than distances of three decimals
have. ape's branching times must be the rows' distances.

Usage: check_newick.py DIVTREE EXAMPLES_DIR. Exits 77 (skipped) without
Bio.Phylo.
"""
import io
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

try:
    from Bio import Phylo
except ImportError:
    print("Bio.Phylo is not installed: skipped")
    sys.exit(77)


def matrix_bytes(names, distances):
    lines = [str(len(names)).encode()]
    for name, row in zip(names, distances):
        lines.append(name + b"\t" + "\t".join(row).encode())
    return b"\n".join(lines) + b"\n"


def random_case(seed, n):
    rng = random.Random(seed)
    values = {}
    for i in range(n):
        for j in range(i + 1, n):
            values[i, j] = values[j, i] = rng.choice([0.5, 1.0, 1.5, 2.25, 3.0, rng.random() * 5])
    names = [f"e{k + 1}".encode() for k in range(n)]
    return names, [[repr(0.0 if i == j else values[i, j]) for j in range(n)] for i in range(n)]


def file_case(path):
    lines = path.read_bytes().split(b"\n")
    n = int(lines[0])
    rows = [line.split() for line in lines[1:n + 1]]
    return [row[0] for row in rows], [[v.decode() for v in row[1:]] for row in rows]


def as_utf8(name):
    """The rule of the drawings: UTF-8 kept, anything else read as Latin-1."""
    try:
        text = name.decode("utf-8")
    except UnicodeDecodeError:
        text = name.decode("latin-1")
    return "".join("\ufffd" if ord(c) < 0x20 or c in "\ufffe\uffff" else c for c in text)


def expected_labels(names):
    labels = [as_utf8(name) for name in names]
    taken = set(labels)
    seen = set()
    suffix = {}
    for k, label in enumerate(labels):
        if label not in seen:
            seen.add(label)
            continue
        while True:
            suffix[label] = suffix.get(label, 1) + 1
            unique = f"{label}.{suffix[label]}"
            if unique not in taken:
                break
        taken.add(unique)
        labels[k] = unique
    return labels


def read_console(text):
    """Rows (representative, link) as element indices and the leaf order."""
    rows = []
    lines = text.splitlines()
    for line in lines:
        if not line:
            break
        representative, link = line.split("\t")[:2]
        rows.append((int(representative) - 1, int(link[1:-1]) - 1))
    leaves = lines[lines.index("location of the leaves in the tree:") + 1].split()
    return rows, [int(leaf) - 1 for leaf in leaves]


def check(divtree, directory, label, names, distances, decimals):
    (directory / "m.txt").write_bytes(matrix_bytes(names, distances))
    run = subprocess.run([divtree, "--newick", "m.txt"], cwd=directory, capture_output=True)
    if run.returncode != 0:
        return [f"{label}: divtree ended with status {run.returncode}: {run.stderr!r}"], None
    rows, leaves = read_console(run.stdout.decode("latin-1"))
    data = (directory / "divtree_output.nwk").read_bytes()
    try:
        newick = data.decode("utf-8")
    except UnicodeDecodeError as error:
        return [f"{label}: the tree is not UTF-8: {error}"], None
    faults = []
    labels = expected_labels(names)
    d = [[float(v) for v in row] for row in distances]
    heights = [d[r][l] for r, l in rows]
    leaf_height = min(0.0, min(heights))
    tolerance = 1e-12 * max(1.0, max(abs(h) for h in heights))

    for length in re.findall(r":([-0-9.]+)", newick):
        if len(length.lstrip("-").replace(".", "").strip("0")) > 15:
            faults.append(f"{label}: a length of more than 15 digits, {length}")
        if decimals is not None and "." in length and len(length.split(".")[1]) > decimals:
            faults.append(f"{label}: a length of more than {decimals} decimals, {length}")

    tree = Phylo.read(io.StringIO(newick), "newick")
    terminals = [leaf.name for leaf in tree.get_terminals()]
    if terminals != [labels[e] for e in leaves]:
        faults.append(f"{label}: leaves {terminals}, expected {[labels[e] for e in leaves]}")
        return faults, None
    by_name = {leaf.name: leaf for leaf in tree.get_terminals()}
    for (representative, link), height in zip(rows, heights):
        first, second = by_name[labels[representative]], by_name[labels[link]]
        ancestor = tree.common_ancestor(first, second)
        for leaf in (first, second):
            above = tree.distance(ancestor, leaf)
            if abs(above - (height - leaf_height)) > tolerance:
                faults.append(f"{label}: {leaf.name} lies {above} below the join of "
                              f"{first.name} and {second.name} at {height}")
    return faults, (label, data, [h - leaf_height for h in heights], [labels[e] for e in leaves])


def check_with_ape(directory, trees):
    """ape's tip labels (it keeps a label's quotes) and branching times."""
    script = ('for (f in commandArgs(TRUE)) { t <- ape::read.tree(f); '
              'writeLines(paste(c("tips", t$tip.label), collapse = "\\t")); '
              'writeLines(paste(c("times", sprintf("%.17g", sort(ape::branching.times(t)))), '
              'collapse = "\\t")) }')
    files = []
    for k, (_, data, _, _) in enumerate(trees):
        path = directory / f"tree{k}.nwk"
        path.write_bytes(data)
        files.append(str(path))
    run = subprocess.run(["Rscript", "-e", script] + files, capture_output=True,
                         env=dict(os.environ, LC_ALL="C.UTF-8"))
    if run.returncode != 0:
        return [f"ape: status {run.returncode}: {run.stderr.decode(errors='replace')}"]
    lines = run.stdout.decode("utf-8").splitlines()
    faults = []
    for k, (label, _, heights, tips) in enumerate(trees):
        got_tips = [t[1:-1] if t.startswith("'") else t for t in lines[2 * k].split("\t")[1:]]
        if got_tips != tips:
            faults.append(f"{label}: ape reads the leaves {got_tips}, expected {tips}")
        times = [float(t) for t in lines[2 * k + 1].split("\t")[1:]]
        tolerance = 1e-12 * max([1.0] + [abs(h) for h in heights])
        expected = sorted(heights)
        if len(times) != len(expected) or any(abs(a - b) > tolerance
                                               for a, b in zip(times, expected)):
            faults.append(f"{label}: ape's branching times {times}, expected {expected}")
    return faults


def has_ape():
    if shutil.which("Rscript") is None:
        return False
    run = subprocess.run(["Rscript", "-e", "library(ape)"], capture_output=True)
    return run.returncode == 0


def main():
    divtree, examples = sys.argv[1], Path(sys.argv[2])
    # (label, names, distances as written, the most decimals a length may have)
    cases = [
        ("breeds12", *file_case(examples / "breeds12.txt"), 3),
        # Neither reader undoes a doubled quote inside a quoted name (Bio.Phylo
        # 1.80 reads 'it''s' as s, ape 5.7 as NA), so no name here holds one.
        ("names to quote", [b"R&D", b"(it)", b"x_y\xe9"],
         [["0", "1", "2"], ["1", "0", "3"], ["2", "3", "0"]], 0),
        ("repeated names", [b"X", b"X", b"X.2", b"X", b"a_b", b"a_b"],
         [["0", "1", "2", "3", "4", "5"], ["1", "0", "6", "7", "8", "9"],
          ["2", "6", "0", "1.5", "2.5", "3.5"], ["3", "7", "1.5", "0", "4.5", "5.5"],
          ["4", "8", "2.5", "4.5", "0", "0.5"], ["5", "9", "3.5", "5.5", "0.5", "0"]], 1),
        # The same name in Latin-1 and in UTF-8 is one name.
        ("one name in two encodings", [b"Mont\xe9", b"Mont\xc3\xa9", b"\xc3\xa9t\xc3\xa9"],
         [["0", "1", "2"], ["1", "0", "3"], ["2", "3", "0"]], 0),
        ("three decimals", [b"A", b"B", b"C", b"D"],
         [["0", "0.05", "0.938", "8.002"], ["0.05", "0", "0.938", "8.002"],
          ["0.938", "0.938", "0", "5.302"], ["8.002", "8.002", "5.302", "0"]], 3),
        ("negative distances", [b"A", b"B", b"C", b"D"],
         [["0", "-1", "-2", "3"], ["-1", "0", "-3", "1"], ["-2", "-3", "0", "2"],
          ["3", "1", "2", "0"]], 0),
        ("two elements", [b"A", b"B"], [["0", "0.1"], ["0.1", "0"]], 1),
    ]
    cases += [(f"random {seed}", *random_case(seed, 9), None) for seed in range(6)]
    faults = []
    trees = []
    with tempfile.TemporaryDirectory() as scratch:
        for label, names, distances, decimals in cases:
            new, tree = check(divtree, Path(scratch), label, names, distances, decimals)
            faults += new
            if tree is not None:
                trees.append(tree)
        ape = has_ape()
        if ape:
            faults += check_with_ape(Path(scratch), trees)
    for fault in faults:
        print(fault)
    print(f"{len(cases)} trees read, {len(faults)} faults" +
          ("" if ape else " (ape is not installed: R's reader skipped)"))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
