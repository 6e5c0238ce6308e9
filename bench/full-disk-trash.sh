#!/bin/bash
# Moves 60 small files to the Trash in one session on a nearly full disk, at a few free sizes, then
# puts the session back with nothing freed in between, and prints for each what moved, what was
# skipped and why, what the session never reached, and how much went back.
#
#   bench/full-disk-trash.sh TOOL [FREE_KIB ...]
#
# TOOL is a build's tool_trash_session (bench/tool_trash_session.cpp); the free sizes default to
# 0 50 100 200 268 400 KiB. Each run gets a new file system holding the home folder: the items, the
# Trash and the journal all lie on it. FILE_SYSTEMS says which ("ext4 tmpfs btrfs xfs" by default;
# one whose mkfs tool is missing is left out): a 4 MiB ext4 file system in a loop-mounted image (no
# blocks kept for root, so every user sees the same room), a 4 MiB tmpfs, and btrfs and xfs in
# loop-mounted sparse images at the least sizes their tools make (128 and 300 MiB). The disk is
# filled until the room the file system offers (df's "Available") is the free size asked for, then
# the session runs and is put back. Needs root for the mounts.
#
# Each line also checks that nothing was lost: every item is in its folder or in the Trash with its
# "trashed" entry in the journal and no "restored" entry, and the Trash holds nothing else.
#
# PUT_BACK says who puts back: "session" (the default), the session's own process, through its own
# journal store; "later", a later run, which puts back everything the journal has in the Trash
# through a store of its own (tool_trash_session --put-back-everything); "later-full", the same
# after another program took the last of the room the disk offers. SESSIONS=2 moves the items in
# two sessions in a row, each a run of its own, half of them in each. KEPT_FOR_ROOT=N makes the
# ext4 file system keep N % of its blocks for root (mkfs's -m), so that a session run as root has
# that much more room than the free size, which is what ordinary users are offered. OLD_JOURNAL=1
# gives the home a journal before the session, written by another program (one empty line), as a
# journal made by an earlier version is: on btrfs it is not one written in place.
set -euo pipefail

tool=$(realpath "$1")
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(0 50 100 200 268 400)
read -r -a file_systems <<<"${FILE_SYSTEMS:-ext4 tmpfs btrfs xfs}"
items=60
put_back=${PUT_BACK:-session}
sessions=${SESSIONS:-1}
kept_for_root=${KEPT_FOR_ROOT:-0}
old_journal=${OLD_JOURNAL:-0}
case $put_back in session | later | later-full) ;; *) echo "full-disk-trash: PUT_BACK is session, later or later-full" >&2; exit 2 ;; esac

work=$(mktemp -d /tmp/orlet-full-disk.XXXXXX)
cleanup() {
    mountpoint -q "$work/disk" && umount "$work/disk"
    rm -rf "$work"
}
trap cleanup EXIT

available_kib() { df --output=avail -k "$1" | tail -1 | tr -d ' '; }
block_bytes() { stat -f -c %S "$1"; }
# Takes the disk's blocks one at a time at the end of last-blocks until it offers at most $1 KiB,
# or until it refuses two in a row: then it is as full as a file makes it.
take_blocks_until() {
    local refused=0 length
    while [ "$(available_kib "$work/disk")" -gt "$1" ] && [ $refused -lt 2 ]; do
        length=$(stat -c %s "$work/disk/last-blocks")
        if fallocate -o "$length" -l "$block" "$work/disk/last-blocks" 2>/dev/null; then refused=0; else refused=$((refused + 1)); fi
        sync
    done
}

printf '%-6s %-9s %-6s %-8s %-12s %-9s %-6s %s\n' fs "free KiB" moved skipped "not reached" "put back" lost "first reason"
for fs in "${file_systems[@]}"; do
    [ "$fs" = tmpfs ] || command -v "mkfs.$fs" >/dev/null || { echo "full-disk-trash: no mkfs.$fs, $fs left out" >&2; continue; }
    for free in "${sizes[@]}"; do
        mountpoint -q "$work/disk" && umount "$work/disk"
        rm -f "$work/image"
        mkdir -p "$work/disk"
        case $fs in
        tmpfs) mount -t tmpfs -o size=4M,mode=0700 tmpfs "$work/disk" ;;
        ext4) truncate -s 4M "$work/image" && mkfs.ext4 -q -m "$kept_for_root" "$work/image" ;;
        btrfs) truncate -s 128M "$work/image" && mkfs.btrfs -q -f "$work/image" >/dev/null ;;
        xfs) truncate -s 300M "$work/image" && mkfs.xfs -q -f "$work/image" ;;
        *) echo "full-disk-trash: FILE_SYSTEMS takes ext4, tmpfs, btrfs and xfs" >&2; exit 2 ;;
        esac
        [ "$fs" = tmpfs ] || mount -o loop "$work/image" "$work/disk"
        home="$work/disk/home"
        mkdir -p "$home/items"
        for i in $(seq -w 1 $items); do
            folder="$home/items"
            [ "$sessions" = 2 ] && [ "$i" -gt $((items / 2)) ] && folder="$home/items/second"
            mkdir -p "$folder"
            head -c 100 /dev/zero >"$folder/item-$i.txt"
        done
        if [ "$old_journal" = 1 ]; then
            mkdir -p "$home/.local/share/Veltrane Orlet"
            chmod 0700 "$home/.local/share/Veltrane Orlet"
            (umask 077 && printf '\n' >"$home/.local/share/Veltrane Orlet/journal.jsonl")
        fi
        sync

        # Fill up to the free size asked for: one large file to a few blocks above it, then the
        # last blocks one at a time at the end of a file of their own, made first (xfs makes no new
        # file on its last blocks), each allocated rather than written.
        block=$(block_bytes "$work/disk")
        avail=$(available_kib "$work/disk")
        margin=$((8 * block / 1024))
        : >"$work/disk/last-blocks"
        [ "$avail" -gt $((free + margin)) ] && fallocate -l $(((avail - free - margin) * 1024)) "$work/disk/filler"
        sync
        take_blocks_until "$free"
        got=$(available_kib "$work/disk")

        run() { env -u XDG_DATA_HOME HOME="$home" "$tool" "$@" 2>&1 || true; }
        if [ "$put_back" = session ] && [ "$sessions" = 1 ]; then
            out=$(run --put-back "$home/items")
        else
            out=$(run "$home/items")
            [ "$sessions" = 2 ] && out+=$'\n'$(run "$home/items/second")
            [ "$put_back" = later-full ] && take_blocks_until 0
            out+=$'\n'$(run --put-back-everything)
        fi
        python3 - "$fs" "$home" "$items" "$got" "$out" <<'EOF'
import json, os, sys
fs, home, items, free, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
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
restored = {e.get("refersTo") for e in entries if e.get("result") == "restored"}
still_trashed = [e for e in trashed if e.get("id") not in restored]
files = os.path.join(home, ".local/share/Trash/files")
in_trash = sorted(os.listdir(files)) if os.path.isdir(files) else []
left = sum(len(names) for _, _, names in os.walk(os.path.join(home, "items")))
journaled = {e.get("trashPath") for e in still_trashed}
unjournaled = [n for n in in_trash if os.path.join(files, n) not in journaled]
lost = len(unjournaled) + (items - left - len(in_trash))
not_reached = items - len(trashed) - len(skipped)
first, refused = "", ""
for line in out.splitlines():
    if line.startswith("first skip: "):
        first = line[len("first skip: "):]
    if line.startswith("first put back refused: "):
        refused = line[len("first put back refused: "):]
reasons = {}
for e in skipped:
    reasons[e.get("reason", "")] = reasons.get(e.get("reason", ""), 0) + 1
summary = first or (max(reasons, key=reasons.get) if reasons else "")
if refused:
    summary += f"; put back: {refused}"
if len(in_trash) != len(still_trashed):
    summary += f" [{len(in_trash)} in the Trash, {len(still_trashed)} journaled there]"
back = f"{len(trashed) - len(still_trashed)}/{len(trashed)}"
print(f"{fs:<6} {free:<9} {len(trashed):<6} {len(skipped):<8} {not_reached:<12} {back:<9} {lost:<6} {summary}")
EOF
    done
done
