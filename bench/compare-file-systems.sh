#!/usr/bin/env bash
# The scan on ext4, btrfs and xfs: the same generated tree on a loop image of each, with the scan
# (--scan-json), the bare parallel getdents64 + statx loop and gdu side by side in paired rounds on
# hot caches; and what asking whether a file shares storage adds to a deletion item and a duplicate
# group there.
#   bench/compare-file-systems.sh [ENTRIES]      (as root; default 300000 entries)
# BUILD=dir picks the build folder (default ./build); BASE=dir adds another build's scan to every
# round (for example a checkout of the main branch); ROUNDS=n rounds (default 11); WORK=dir holds
# the images and their mounts (default a new folder under /tmp, removed at the end).
#
# For each file system: makes the tree with bench/make-tree.py (seed 1) and a copy of every 20th
# file beside it with bench/reflink-copies.py (sharing its blocks on btrfs and xfs, a plain copy on
# ext4), checks the walk against find and du, counts the system calls of one scan of each build
# (strace -c, where installed), times the commands with bench/paired-times.py, and runs
# tool_shared_storage. Ends with a table of the medians: the scan over the bare loop and over gdu.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
app=$build/VeltraneOrlet/VeltraneOrlet
bare=$build/bench/tool_bare_walk
walk=$build/bench/tool_walk
asking=$build/bench/tool_shared_storage
entries=${1:-300000}
rounds=${ROUNDS:-11}
base_app=""
[ -n "${BASE:-}" ] && base_app=$BASE/VeltraneOrlet/VeltraneOrlet

[ "$(id -u)" -eq 0 ] || { echo "compare-file-systems: run as root (it mounts loop images)" >&2; exit 2; }
for tool in "$app" "$bare" "$walk" "$asking" ${base_app:+"$base_app"}; do
  [ -x "$tool" ] || { echo "compare-file-systems: build first ($tool is missing)" >&2; exit 2; }
done
for peer in gdu python3 mkfs.ext4 mkfs.btrfs mkfs.xfs losetup; do
  command -v "$peer" >/dev/null ||
    { echo "compare-file-systems: $peer is missing (scripts/setup installs btrfs-progs and xfsprogs, scripts/setup --bench gdu)" >&2; exit 2; }
done

work=${WORK:-$(mktemp -d /tmp/orlet-file-systems.XXXXXX)}
mkdir -p "$work"
mounted=()
cleanup() {
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || true; done
  if [ -z "${WORK:-}" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

summary="$work/summary"
: > "$summary"
for fs in ext4 btrfs xfs; do
  image="$work/$fs.img"
  disk="$work/$fs"
  rm -f "$image"
  truncate -s 8G "$image"
  case $fs in
    ext4) mkfs.ext4 -q -F "$image" ;;
    *) "mkfs.$fs" -q -f "$image" ;;
  esac
  mkdir -p "$disk"
  loop=$(losetup -f --show "$image")
  mount "$loop" "$disk"
  mounted+=("$disk")
  losetup -d "$loop" # the device goes once it is unmounted
  root="$disk/tree"
  python3 bench/make-tree.py "$root" --entries "$entries" --seed 1
  python3 bench/reflink-copies.py "$root"
  sync
  echo "== $fs: $root; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  "$walk" "$root" --check
  commands=("$app --scan-json $root" "$bare $root" "gdu -npsx $root")
  [ -n "$base_app" ] && commands+=("$base_app --scan-json $root")
  if command -v strace >/dev/null; then
    for cmd in "$app --scan-json $root" ${base_app:+"$base_app --scan-json $root"}; do
      # shellcheck disable=SC2086
      counts=$(strace -f -c -e trace=openat,close,ioctl,statx $cmd 2>&1 >/dev/null |
        awk '$NF ~ /^(openat|close|ioctl|statx)$/ { printf "%s %s  ", $NF, $4 }')
      echo "system calls: $counts: $cmd"
    done
  fi
  timed="$work/$fs.times"
  python3 bench/paired-times.py "$rounds" "${commands[@]}" | tee "$timed"
  "$asking" "$root"
  awk -v fs="$fs" '{ t[NR] = $1 } END {
      line = sprintf("| %s | %.3f s | %.3f s | %.3f s | %.2f× | %.2f× |", fs, t[1] / 1000, t[2] / 1000, t[3] / 1000,
                     t[1] / t[2], t[1] / t[3])
      if (NR >= 4) line = line sprintf(" %.3f s | %.2f× | %.2f× |", t[4] / 1000, t[4] / t[2], t[4] / t[3])
      print line
    }' "$timed" >> "$summary"
  umount "$disk"
  unset 'mounted[-1]'
  rm -f "$image"
done

echo
echo "Medians of $rounds paired rounds, hot cache, $entries entries and the copies beside them:"
if [ -n "$base_app" ]; then
  echo "| file system | --scan-json | tool_bare_walk | gdu | vs the bare loop | vs gdu | other build's --scan-json | vs the bare loop | vs gdu |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
else
  echo "| file system | --scan-json | tool_bare_walk | gdu | vs the bare loop | vs gdu |"
  echo "|---|---:|---:|---:|---:|---:|"
fi
cat "$summary"
