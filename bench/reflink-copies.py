#!/usr/bin/env python3
"""Copies every Nth file of a tree beside itself (NAME.copy), sharing its blocks where the file
system can (FICLONE: btrfs, xfs) and as a plain copy elsewhere, so that the same tree can be made
on every file system and holds clones where they exist.

    bench/reflink-copies.py ROOT [--every N]      (default every 20th file, in sorted walk order)

Prints how many copies it made and how many of them share blocks.
"""
import argparse
import fcntl
import os
import shutil

FICLONE = 0x40049409


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("--every", type=int, default=20)
    a = ap.parse_args()
    files = []
    for folder, dirs, names in os.walk(a.root):
        dirs.sort()
        files += [os.path.join(folder, n) for n in sorted(names)
                  if os.path.isfile(os.path.join(folder, n)) and not os.path.islink(os.path.join(folder, n))]
    made = shared = 0
    for path in files[:: a.every]:
        with open(path, "rb") as src, open(path + ".copy", "wb") as out:
            try:
                fcntl.ioctl(out.fileno(), FICLONE, src.fileno())
                shared += 1
            except OSError:
                shutil.copyfileobj(src, out)
        made += 1
    print(f"{made} copies under {a.root}, {shared} of them sharing blocks")


if __name__ == "__main__":
    main()
