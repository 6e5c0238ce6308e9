#!/usr/bin/env bash
# A trash session side by side with trash-put (Debian package trash-cli), in one temporary home:
# each round makes two folders of small files, moves one with tool_trash_session and the other
# with one trash-put of all its files, in turns, and prints both figures.
#   bench/compare-trash.sh [--files N] [--rounds K] [--sleepers M] [--threaded T] [--blocked D]
#                          [--busy C] [--strace]
# (BUILD=dir picks the build folder, default ./build.) --sleepers starts M extra sleeping
# processes for the run and ends them afterwards; --threaded makes T of them processes of four
# threads, one of which has a descriptor table of its own (tool_sleeper); --blocked starts a
# process that holds D descriptors and waits in the open of a FIFO that no one writes to, so its
# descriptor folder never lists completely; --busy starts C busy loops for the run ("all" for one
# per processor); --strace also counts the session's system calls per item (strace -f -c).
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${BUILD:-build}/bench/tool_trash_session
sleeper=${BUILD:-build}/bench/tool_sleeper
[ -x "$tool" ] || { echo "compare-trash: build first ($tool is missing)" >&2; exit 2; }
command -v trash-put >/dev/null ||
  { echo "compare-trash: trash-put is not installed (Debian package trash-cli)" >&2; exit 2; }

files=1000 rounds=3 sleepers=0 threaded=0 blocked=0 busy=0 count_calls=0
while [ $# -gt 0 ]; do
  case $1 in
    --files) files=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --sleepers) sleepers=$2; shift 2 ;;
    --threaded) threaded=$2; shift 2 ;;
    --blocked) blocked=$2; shift 2 ;;
    --busy) busy=$2; shift 2 ;;
    --strace) count_calls=1; shift ;;
    *) echo "compare-trash: unknown option $1" >&2; exit 2 ;;
  esac
done

home=$(mktemp -d /tmp/orlet-compare-trash.XXXXXX)
sleeping=()
cleanup() {
  for pid in "${sleeping[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share
mkdir -p "$XDG_DATA_HOME"
[ "$threaded" -le "$sleepers" ] || { echo "compare-trash: --threaded is more than --sleepers" >&2; exit 2; }
[ "$threaded" = 0 ] || [ -x "$sleeper" ] || { echo "compare-trash: build first ($sleeper is missing)" >&2; exit 2; }
for ((i = 0; i < sleepers; i++)); do
  if [ "$i" -lt "$threaded" ]; then "$sleeper" 4 1 & else sleep 100000 & fi
  sleeping+=($!)
done
if [ "$blocked" -gt 0 ]; then
  mkfifo "$home/fifo"
  bash -c 'for ((i = 0; i < $1; i++)); do exec {fd}</dev/null; done; exec 9<"$2"' blocked "$blocked" "$home/fifo" &
  sleeping+=($!)
fi
[ "$busy" = all ] && busy=$(nproc)
for ((i = 0; i < busy; i++)); do
  bash -c 'while :; do :; done' &
  sleeping+=($!)
done

make_files() { # folder
  mkdir -p "$1"
  for ((i = 0; i < files; i++)); do printf 'a small file %d\n' "$i" >"$1/file$i.txt"; done
}
millis() { date +%s%N; }

threads=$( (cat /proc/[0-9]*/status 2>/dev/null || true) | awk '$1 == "Threads:" { n += $2 } END { print n }')
echo "processes: $(find /proc -maxdepth 1 -name '[0-9]*' | wc -l) ($threads threads), files per side: $files," \
  "load $(cut -d' ' -f1 /proc/loadavg)"
for ((r = 1; r <= rounds; r++)); do
  make_files "$home/Documents/ours$r"
  make_files "$home/Documents/theirs$r"
  sync
  start=$(millis)
  "$tool" "$home/Documents/ours$r"
  ours=$(($(millis) - start))
  start=$(millis)
  (cd "$home/Documents/theirs$r" && trash-put -- ./*)
  theirs=$(($(millis) - start))
  awk -v o="$ours" -v t="$theirs" -v n="$files" -v r="$r" 'BEGIN {
    printf "round %d: session %.3f ms per item (process included), trash-put %.3f ms per item, ratio %.2f\n",
           r, o / 1e6 / n, t / 1e6 / n, o / t }'
done

if [ "$count_calls" = 1 ]; then
  command -v strace >/dev/null || { echo "compare-trash: strace is not installed" >&2; exit 2; }
  make_files "$home/Documents/counted"
  strace -f -c -o "$home/calls" "$tool" "$home/Documents/counted" >/dev/null
  echo "system calls per item of the whole session (strace -f -c):"
  awk -v n="$files" '$4 ~ /^[0-9]+$/ && $NF != "total" { calls[$NF] = $4 } $NF == "total" { total = $4 }
    END { for (c in calls) if (calls[c] / n >= 1) printf "  %-16s %8.1f\n", c, calls[c] / n;
          printf "  %-16s %8.1f\n", "total", total / n }' "$home/calls" | sort -k2 -rn
fi
