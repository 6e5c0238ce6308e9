#!/usr/bin/env python3
"""Writes a made-up home folder for timing duplicate finders.

    bench/make-duplicate-home.py DIR [--seed N] [--scale F]
    bench/make-duplicate-home.py DIR --trap COUNT --trap-bytes N

The home: unique files of 1-16 MB; sets of 2-4 identical copies of 1-16 MB spread over
folders; a trap set of same-length files whose first and last 64 KiB agree and whose middles
differ only in one byte near their end (two pairs of them identical, so every file must be read
to its end); a few hard links to copies; hidden folders and files below
1 MB that the finders leave out. --scale multiplies the counts (1.0 writes about 2.4 GB).
With --trap, only one trap set of COUNT files of N bytes is written (the worst case).
DIR must not exist yet; keep it outside the repository.
"""
import argparse
import os
import random
import sys

MB = 1_000_000
EDGE = 64 << 10

parser = argparse.ArgumentParser()
parser.add_argument("dir")
parser.add_argument("--seed", type=int, default=18)
parser.add_argument("--scale", type=float, default=1.0)
parser.add_argument("--trap", type=int, default=0)
parser.add_argument("--trap-bytes", type=int, default=4 * MB)
args = parser.parse_args()
if os.path.exists(args.dir):
    sys.exit(f"make-duplicate-home: {args.dir} exists already")
rng = random.Random(args.seed)
folders = ["Documents", "Documents/Projects/2024", "Music/Albums", "Pictures/Trips", "Videos", "Downloads",
           "Desktop/old stuff", "Documents/Library/kept"]
serial = 0


def write(relative, data):
    path = os.path.join(args.dir, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def name(ext=".bin"):
    global serial
    serial += 1
    return f"file-{serial:05d}{ext}"


def trap_set(count, length, folder):
    head, tail = rng.randbytes(EDGE), rng.randbytes(EDGE)
    base = rng.randbytes(length - 2 * EDGE)
    middles = []
    for k in range(count - 4):
        middle = bytearray(base)
        middle[len(middle) - 1 - k] ^= 0xFF
        middles.append(bytes(middle))
    middles += [middles[0], middles[1], middles[2], middles[2]]  # copies: two pairs and a third copy
    for middle in middles:
        write(f"{folder}/{name('.dat')}", head + middle + tail)


if args.trap:
    trap_set(args.trap, args.trap_bytes, "Traps")
    sys.exit(0)

count = lambda n: max(1, round(n * args.scale))
for _ in range(count(120)):  # unique files
    write(f"{rng.choice(folders)}/{name()}", rng.randbytes(rng.randint(MB, 16 * MB)))
for _ in range(count(45)):   # sets of copies
    data = rng.randbytes(rng.randint(MB, 16 * MB))
    paths = [write(f"{rng.choice(folders)}/{name()}", data) for _ in range(rng.randint(2, 4))]
    if rng.random() < 0.15:  # a hard link to a copy: the same file, not another copy
        os.link(paths[0], os.path.join(os.path.dirname(paths[0]), name(".link")))
trap_set(count(24), 8 * MB, "Documents/Traps")
for _ in range(count(40)):   # too small to compare
    data = rng.randbytes(rng.randint(1, MB - 1))
    write(f"{rng.choice(folders)}/{name('.small')}", data)
    write(f"{rng.choice(folders)}/{name('.small')}", data)
for hidden in [".cache/blobs", "Documents/.git/objects"]:
    data = rng.randbytes(2 * MB)
    write(f"{hidden}/{name()}", data)
    write(f"{hidden}/{name()}", data)
