#!/usr/bin/env bash
# The duplicates mode side by side with jdupes and rmlint on a generated home folder.
#   bench/compare-duplicates.sh [DIR]      (BUILD=dir picks the build folder, default ./build)
# The peers come with `scripts/setup --bench`. DIR (default /tmp/orlet-duplicates-bench) is made
# by bench/make-duplicate-home.py when missing: about 2.4 GB for the home and 1.3 GB for the
# worst-case sets; remove it when done.
#
# 1. Checks the groups against `jdupes -r -A -X size+=:1000000` (hidden files left out, files of
#    1,000,000 bytes or more), both normalised by bench/duplicate-groups.py: every path stands for
#    its device and inode, so hard links count as one file.
# 2. Prints what each tool read (rchar and read_bytes of /proc/PID/io) beside the bytes of all
#    files that share a length with another candidate, the most a byte-once search reads.
# 3. Times the three on a warm cache with hyperfine.
# 4. Times the worst case, sets of 50, 100 and 200 files of 4 MB that agree but for one byte near
#    their end, against jdupes: the time should grow with the bytes, not with their square.
set -euo pipefail
cd "$(dirname "$0")/.."
app=${BUILD:-build}/VeltraneOrlet/VeltraneOrlet
[ -x "$app" ] || { echo "compare-duplicates: build first ($app is missing)" >&2; exit 2; }
for tool in jdupes rmlint hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "compare-duplicates: $tool is missing (scripts/setup --bench)" >&2; exit 2; }
done
base=${1:-/tmp/orlet-duplicates-bench}
home="$base/home"
mkdir -p "$base"
[ -d "$home" ] || bench/make-duplicate-home.py "$home"
for n in 50 100 200; do
  [ -d "$base/trap$n" ] || bench/make-duplicate-home.py "$base/trap$n" --trap "$n" --trap-bytes 4000000
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

orlet() { env HOME="$1" "$app" --duplicates-json "$1"; }
jdupes_cmd() { echo "jdupes -r -A -X size+=:1000000 $1"; }
# rmlint: duplicates only, 1,000,000 bytes or more, hidden files left out (its default), no files written.
rmlint_cmd() { echo "rmlint -T df --size 1000000 -o fdupes:/dev/null $1"; }

echo "== groups against jdupes ($home)"
orlet "$home" > "$work/orlet.json"
$(jdupes_cmd "$home") > "$work/jdupes.txt"
bench/duplicate-groups.py orlet "$work/orlet.json" > "$work/orlet.groups"
bench/duplicate-groups.py jdupes "$work/jdupes.txt" > "$work/jdupes.groups"
if cmp -s "$work/orlet.groups" "$work/jdupes.groups"; then
  echo "same $(wc -l < "$work/orlet.groups") groups"
else
  echo "the groups differ:"; diff "$work/orlet.groups" "$work/jdupes.groups" || true; exit 1
fi

echo "== bytes read (candidate bytes: $(bench/duplicate-groups.py candidates "$home"))"
(cd "$work" && echo "orlet  $(HOME="$home" "$OLDPWD/bench/proc-io.py" "$OLDPWD/$app" --duplicates-json "$home")")
echo "jdupes $(bench/proc-io.py $(jdupes_cmd "$home"))"
(cd "$work" && echo "rmlint $("$OLDPWD/bench/proc-io.py" $(rmlint_cmd "$home"))")

echo "== warm cache, side by side"
(cd "$work" && hyperfine -N --warmup 2 --runs 10 --style basic \
  -n orlet "env HOME=$home $OLDPWD/$app --duplicates-json $home" \
  -n jdupes "$(jdupes_cmd "$home")" -n rmlint "$(rmlint_cmd "$home")")

echo "== worst case: one length, same head and tail, every file read to its end"
for n in 50 100 200; do
  echo "orlet trap$n $(HOME="$base/trap$n" bench/proc-io.py "$app" --duplicates-json "$base/trap$n")"
done
hyperfine -N --warmup 1 --runs 5 --style basic \
  -n "orlet 50" "env HOME=$base/trap50 $app --duplicates-json $base/trap50" \
  -n "orlet 100" "env HOME=$base/trap100 $app --duplicates-json $base/trap100" \
  -n "orlet 200" "env HOME=$base/trap200 $app --duplicates-json $base/trap200" \
  -n "jdupes 200" "$(jdupes_cmd "$base/trap200")"
