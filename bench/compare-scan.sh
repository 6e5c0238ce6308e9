#!/usr/bin/env bash
# The whole scan side by side with the bare parallel getdents64 + statx loop, gdu and du, on hot
# caches, with each one's peak resident memory and the scan's cost per entry.
#   bench/compare-scan.sh ROOT...        (BUILD=dir picks the build folder, default ./build)
# For each root: warms the cache, times the four with hyperfine (RUNS=n runs each, default 15),
# then the scan, the bare loop and gdu in RUNS rounds of one run each, with the scan's time over
# each other's within a round (bench/paired-times.py), then measures each one's peak memory three
# times and prints the median, in KiB and in bytes per entry. Prints the load average before and
# after each root: the figures mean little on a busy machine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
app=$build/VeltraneOrlet/VeltraneOrlet
bare=$build/bench/tool_bare_walk
runs=${RUNS:-15}
for tool in "$app" "$bare"; do
  [ -x "$tool" ] || { echo "compare-scan: build first ($tool is missing)" >&2; exit 2; }
done
for peer in hyperfine gdu; do
  command -v "$peer" >/dev/null ||
    { echo "compare-scan: $peer is not installed; scripts/setup --bench installs it (Debian package $peer)" >&2; exit 2; }
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for root in "$@"; do
  entries=$("$bare" "$root" | awk '{ print $2; exit }')
  echo "== $root: $entries entries; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  for cmd in "$app --scan-json $root" "$bare $root" "gdu -npsx $root" "du -sxB1 $root"; do
    # shellcheck disable=SC2086
    $cmd >/dev/null 2>&1
  done
  hyperfine -N --warmup 2 --runs "$runs" --style basic \
    -n scan "$app --scan-json $root" -n bare "$bare $root" -n gdu "gdu -npsx $root" -n du "du -sxB1 $root"
  echo "paired rounds (each command once per round, ratios within a round):"
  python3 bench/paired-times.py "$runs" "$app --scan-json $root" "$bare $root" "gdu -npsx $root"
  measured=$(mktemp)
  for cmd in "$app --scan-json $root" "$bare $root" "gdu -npsx $root" "du -sxB1 $root"; do
    peak=$(for _ in 1 2 3; do
      # shellcheck disable=SC2086
      /usr/bin/time -f '%M' -o "$measured" $cmd >/dev/null 2>&1
      tail -1 "$measured"
    done | median)
    echo "peak memory $peak KiB, $(awk -v k="$peak" -v n="$entries" 'BEGIN { printf "%.1f", k * 1024 / n }') B/entry: $cmd"
  done
  rm -f "$measured"
  echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
done
