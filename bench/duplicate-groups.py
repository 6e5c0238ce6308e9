#!/usr/bin/env python3
"""Reads duplicate groups as a finder printed them and writes them in one normal form.

    bench/duplicate-groups.py orlet FILE     (the JSON of --duplicates-json)
    bench/duplicate-groups.py jdupes FILE    (jdupes' or rmlint's fdupes-style text: groups
                                              of paths, one per line, separated by empty lines)
    bench/duplicate-groups.py candidates DIR (what a byte-once search may read: the bytes of
                                              every length two or more files share)

Hard links are normalised: a path stands for its file (device and inode), each file once; a
group that is left with fewer than two files is no group. Each group is printed as one line, its
files as device:inode, sorted and joined by a tab, and the groups are sorted.
"""
import json
import os
import sys


def normal(groups):
    result = set()
    for paths in groups:
        files = set()
        for path in paths:
            st = os.stat(path, follow_symlinks=False)
            files.add(f"{st.st_dev}:{st.st_ino}")
        if len(files) >= 2:
            result.add("\t".join(sorted(files)))
    return sorted(result)


def fdupes_text(text):
    groups, current = [], []
    for line in text.splitlines():
        if line.strip():
            current.append(line)
        elif current:
            groups.append(current)
            current = []
    if current:
        groups.append(current)
    return groups


def candidate_bytes(root):
    by_length, seen = {}, set()
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and d != "node_modules"
                   and not (folder == root and d == "Library")]
        for n in names:
            if n.startswith("."):
                continue
            st = os.stat(os.path.join(folder, n), follow_symlinks=False)
            if not os.path.isfile(os.path.join(folder, n)) or os.path.islink(os.path.join(folder, n)):
                continue
            if st.st_size < 1_000_000 or (st.st_dev, st.st_ino) in seen:
                continue
            seen.add((st.st_dev, st.st_ino))
            by_length[st.st_size] = by_length.get(st.st_size, 0) + 1
    return sum(length * count for length, count in by_length.items() if count >= 2)


kind, source = sys.argv[1], sys.argv[2]
if kind == "candidates":
    print(candidate_bytes(source))
    sys.exit(0)
text = open(source, encoding="utf-8", errors="surrogateescape").read()
if kind == "orlet":
    groups = [[p for p in g["files"]] for g in json.loads(text)["groups"]]
else:
    groups = fdupes_text(text)
for line in normal(groups):
    print(line)
