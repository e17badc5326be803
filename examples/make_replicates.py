#!/usr/bin/env python3
"""Writes breeds12_replicates.txt: 100 matrices over the breeds of
breeds12.txt, each distance of the example times exp(e), e drawn from a
normal distribution of standard deviation 0.08 (seed 19), rounded to three
decimals, so that each matrix is the example as a resampling of its loci
might have given it.

    python3 make_replicates.py [breeds12.txt] [breeds12_replicates.txt]
"""
import math
import random
import sys

SEED = 19
REPLICATES = 100
SPREAD = 0.08


def read_matrix(path):
    words = open(path).read().split()
    n = int(words[0])
    names, rows, k = [], [], 1
    for _ in range(n):
        names.append(words[k])
        rows.append([float(w) for w in words[k + 1:k + 1 + n]])
        k += 1 + n
    return names, rows


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else "breeds12.txt"
    target = sys.argv[2] if len(sys.argv) > 2 else "breeds12_replicates.txt"
    names, rows = read_matrix(source)
    n = len(names)
    draw = random.Random(SEED)
    out = []
    for _ in range(REPLICATES):
        d = [[0.0] * n for _ in range(n)]
        for r in range(n):
            for c in range(r + 1, n):
                d[r][c] = d[c][r] = round(rows[r][c] * math.exp(draw.gauss(0.0, SPREAD)), 3)
        out.append(str(n))
        for r in range(n):
            out.append("\t".join([names[r]] + ["%.3f" % v for v in d[r]]))
        out.append("")
    with open(target, "w", newline="\n") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
