#!/bin/bash
# Moves 60 small files to the Trash in one session on a nearly full disk, at a few free sizes, and
# prints for each what moved, what was skipped and why, and what the session never reached.
#
#   bench/full-disk-trash.sh TOOL [FREE_KIB ...]
#
# TOOL is a build's tool_trash_session (bench/tool_trash_session.cpp); the free sizes default to
# 100 200 268 328 KiB. Each run gets a new 4 MiB ext4 file system in a loop-mounted image (no blocks
# kept for root, so every user sees the same room) holding the home folder: the items, the Trash
# and the journal all lie on it. The disk is filled with one file until the room the file system
# offers (df's "Available") is the free size asked for, then the session runs. Needs root for the
# loop mount.
#
# Each line also checks that nothing was lost: every item in the Trash has its "trashed" entry in
# the journal, and every item missing from its folder is in the Trash.
set -euo pipefail

tool=$(realpath "$1")
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 200 268 328)
items=60

work=$(mktemp -d /tmp/orlet-full-disk.XXXXXX)
cleanup() {
    mountpoint -q "$work/disk" && umount "$work/disk"
    rm -rf "$work"
}
trap cleanup EXIT

available_kib() { df --output=avail -k "$1" | tail -1 | tr -d ' '; }

printf '%-9s %-6s %-8s %-12s %-6s %s\n' "free KiB" moved skipped "not reached" lost "first reason"
for free in "${sizes[@]}"; do
    mountpoint -q "$work/disk" && umount "$work/disk"
    rm -f "$work/image"
    mkdir -p "$work/disk"
    truncate -s 4M "$work/image"
    mkfs.ext4 -q -m 0 "$work/image"
    mount -o loop "$work/image" "$work/disk"
    home="$work/disk/home"
    mkdir -p "$home/items"
    for i in $(seq -w 1 $items); do head -c 100 /dev/zero >"$home/items/item-$i.txt"; done
    sync

    # Fill up to the free size asked for: one large file to a few KiB above it, then files of one
    # block each, which take exactly that.
    avail=$(available_kib "$work/disk")
    [ "$avail" -gt $((free + 8)) ] && head -c $(((avail - free - 8) * 1024)) /dev/zero >"$work/disk/filler"
    sync
    n=0
    while [ "$(available_kib "$work/disk")" -gt "$free" ]; do
        n=$((n + 1))
        head -c 1024 /dev/zero >"$work/disk/filler-$n"
        sync
    done
    got=$(available_kib "$work/disk")

    out=$(env -u XDG_DATA_HOME HOME="$home" "$tool" "$home/items" 2>&1 || true)
    python3 - "$home" "$items" "$got" "$out" <<'EOF'
import json, os, sys
home, items, free, out = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
journal = os.path.join(home, ".local/share/Veltrane Orlet/journal.jsonl")
entries = []
if os.path.exists(journal):
    for line in open(journal, encoding="utf-8", errors="replace"):
        line = line.strip()
        if not line:
            continue
        try:
            entries.append(json.loads(line))
        except ValueError:
            pass
trashed = [e for e in entries if e.get("result") == "trashed"]
skipped = [e for e in entries if e.get("result") == "skipped"]
files = os.path.join(home, ".local/share/Trash/files")
in_trash = sorted(os.listdir(files)) if os.path.isdir(files) else []
left = len(os.listdir(os.path.join(home, "items")))
journaled = {e.get("trashPath") for e in trashed}
unjournaled = [n for n in in_trash if os.path.join(files, n) not in journaled]
lost = len(unjournaled) + (items - left - len(in_trash))
not_reached = items - len(trashed) - len(skipped)
first = ""
for line in out.splitlines():
    if line.startswith("first skip: "):
        first = line[len("first skip: "):]
reasons = {}
for e in skipped:
    reasons[e.get("reason", "")] = reasons.get(e.get("reason", ""), 0) + 1
summary = first or (max(reasons, key=reasons.get) if reasons else "")
if len(in_trash) != len(trashed):
    summary += f" [{len(in_trash)} in the Trash, {len(trashed)} journaled]"
print(f"{free:<9} {len(trashed):<6} {len(skipped):<8} {not_reached:<12} {lost:<6} {summary}")
EOF
done
