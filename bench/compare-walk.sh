#!/usr/bin/env bash
# The walker side by side with du and gdu on hot caches, and its scaling with the worker count.
#   bench/compare-walk.sh ROOT...        (BUILD=dir picks the build folder, default ./build)
# For each root: checks the walker against find and du, warms the cache, times the three with
# hyperfine, prints each one's peak memory, then times the walker with 1, 2, 4, 8 and the default
# number of workers.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${BUILD:-build}/bench/tool_walk
[ -x "$tool" ] || { echo "compare-walk: build first ($tool is missing)" >&2; exit 2; }
for peer in hyperfine gdu; do
  command -v "$peer" >/dev/null ||
    { echo "compare-walk: $peer is not installed; scripts/setup --bench installs it (Debian package $peer)" >&2; exit 2; }
done

for root in "$@"; do
  echo "== $root"
  "$tool" "$root" --check
  du -sxB1 "$root" >/dev/null
  gdu -npsx "$root" >/dev/null
  hyperfine -N --warmup 2 --runs 10 --style basic \
    -n walker "$tool $root" -n du "du -sxB1 $root" -n gdu "gdu -npsx $root"
  measured=$(mktemp)
  for cmd in "$tool $root" "du -sxB1 $root" "gdu -npsx $root"; do
    # shellcheck disable=SC2086
    /usr/bin/time -f '%M' -o "$measured" $cmd >/dev/null 2>&1
    echo "peak memory $(tail -1 "$measured") KiB: $cmd"
  done
  rm -f "$measured"
  hyperfine -N --warmup 1 --runs 5 --style basic \
    -n "1 worker" "$tool $root --workers 1" -n "2 workers" "$tool $root --workers 2" \
    -n "4 workers" "$tool $root --workers 4" -n "8 workers" "$tool $root --workers 8" \
    -n "default" "$tool $root"
done
