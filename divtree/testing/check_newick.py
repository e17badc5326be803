#!/usr/bin/env python3
"""divtree's Newick file read by another program's reader, Bio.Phylo.

For each matrix: the leaves are the elements, in divtree's leaf order, and
for every row of the best path the common ancestor of its representative and
its link stands the row's distance above the leaves (taken from the report).

Usage: check_newick.py DIVTREE EXAMPLES_DIR. Exits 77 (skipped) without
Bio.Phylo.
"""
import io
import random
import subprocess
import sys
import tempfile
from pathlib import Path

try:
    from Bio import Phylo
except ImportError:
    print("Bio.Phylo is not installed: skipped")
    sys.exit(77)


def matrix_text(names, distance):
    lines = [str(len(names))]
    for i, name in enumerate(names):
        row = "\t".join(repr(float(distance(i, j))) for j in range(len(names)))
        lines.append(f"{name}\t{row}")
    return "\n".join(lines) + "\n"


def random_matrix(seed, n):
    rng = random.Random(seed)
    values = {}
    for i in range(n):
        for j in range(i + 1, n):
            values[i, j] = values[j, i] = rng.choice([0.5, 1.0, 1.5, 2.25, 3.0, rng.random() * 5])
    return matrix_text([f"e{k + 1}" for k in range(n)],
                       lambda i, j: 0.0 if i == j else values[i, j])


def read_report(text):
    """Rows (representative, link, distance) and the leaf order."""
    rows_part = text.split("Repr.\tLink    \tDistance\tCumulated\n\n", 1)[1]
    rows_part, leaf_part = rows_part.split("\nTotal diversity:", 1)
    rows = []
    for line in rows_part.splitlines():
        if not line:
            continue
        representative, link, distance = line.split("\t")[:3]
        rows.append((representative, link[1:-1], float(distance)))
    leaves = leaf_part.split("Location of the leaves in the tree:\n", 1)[1].split()
    return rows, leaves


def check(divtree, directory, matrix_bytes, label):
    (directory / "m.txt").write_bytes(matrix_bytes)
    run = subprocess.run([divtree, "--newick", "m.txt"], cwd=directory, capture_output=True)
    if run.returncode != 0:
        return [f"{label}: divtree ended with status {run.returncode}: {run.stderr!r}"]
    # Latin-1 keeps every byte as one character, so names compare as bytes.
    rows, leaves = read_report((directory / "divtree_output.txt").read_bytes().decode("latin-1"))
    newick = (directory / "divtree_output.nwk").read_bytes().decode("latin-1")
    tree = Phylo.read(io.StringIO(newick), "newick")
    faults = []
    terminals = [leaf.name for leaf in tree.get_terminals()]
    if terminals != leaves:
        faults.append(f"{label}: leaves {terminals}, divtree's order {leaves}")
    leaf_height = min(0.0, min(d for _, _, d in rows))
    by_name = {leaf.name: leaf for leaf in tree.get_terminals()}
    for representative, link, distance in rows:
        ancestor = tree.common_ancestor(by_name[representative], by_name[link])
        for name in (representative, link):
            above = tree.distance(ancestor, by_name[name])
            # The report shows six decimals.
            if abs(above - (distance - leaf_height)) > 2e-6:
                faults.append(f"{label}: {name} lies {above} below the join of {representative} "
                              f"and {link} at {distance}")
    return faults


def main():
    divtree, examples = sys.argv[1], Path(sys.argv[2])
    cases = [
        ("breeds12", (examples / "breeds12.txt").read_bytes()),
        # Bio.Phylo 1.80 reads a doubled quote inside a quoted name wrongly
        # ('it''s' as s), so no name here holds one.
        ("names to quote", b"3\nR&D\t0\t1\t2\n(it)\t1\t0\t3\nx_y\xe9\t2\t3\t0\n"),
        ("negative distances", b"4\nA 0 -1 -2 3\nB -1 0 -3 1\nC -2 -3 0 2\nD 3 1 2 0\n"),
        ("two elements", b"2\nA 0 0.1\nB 0.1 0\n"),
    ]
    cases += [(f"random {seed}", random_matrix(seed, 9).encode()) for seed in range(6)]
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        for label, matrix in cases:
            faults += check(divtree, Path(scratch), matrix, label)
    for fault in faults:
        print(fault)
    print(f"{len(cases)} trees read, {len(faults)} faults")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
