#!/usr/bin/env bash
# A trash session side by side with trash-put (Debian package trash-cli), in one temporary home:
# each round makes folders of small files and moves one with tool_trash_session and another with
# one trash-put of all its files, in an order shuffled afresh each round, and prints the figures.
#   bench/compare-trash.sh [--files N] [--rounds K] [--sleepers M] [--threaded T] [--blocked D]
#                          [--busy C] [--strace] [--against BUILD] [--floor PROGRAM]
# (BUILD=dir picks the build folder, default ./build.) --sleepers starts M extra sleeping
# processes for the run and ends them afterwards; --threaded makes T of them processes of four
# threads, one of which has a descriptor table of its own (tool_sleeper); --blocked starts a
# process that holds D descriptors and waits in the open of a FIFO that no one writes to, so its
# descriptor folder never lists completely; --busy starts C busy loops for the run ("all" for one
# per processor); --strace also counts the session's system calls per item (strace -f -c).
# --against also runs the session tool of another build folder in every round, so two builds are
# timed on the same table in the same run. --floor also runs, in every round, a bare pass over the
# process table for each item, called as `PROGRAM DIR N THREADS pass` and printing its
# milliseconds per item as "(pass X," (a C program that lists the table, lists every process's
# descriptor folder, examines each descriptor and reads the executable, working folder and
# arguments), on one thread and on as many threads as the session's passes take, and then with
# each item's move and journal writes between the passes (`PROGRAM ... both`), as in a session; the
# in-use check's share of the session is set against each. The end gives each figure's median
# over the rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${BUILD:-build}/bench/tool_trash_session
sleeper=${BUILD:-build}/bench/tool_sleeper
[ -x "$tool" ] || { echo "compare-trash: build first ($tool is missing)" >&2; exit 2; }
command -v trash-put >/dev/null ||
  { echo "compare-trash: trash-put is not installed (Debian package trash-cli)" >&2; exit 2; }

files=1000 rounds=3 sleepers=0 threaded=0 blocked=0 busy=0 count_calls=0 against="" floor=""
while [ $# -gt 0 ]; do
  case $1 in
    --files) files=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --sleepers) sleepers=$2; shift 2 ;;
    --threaded) threaded=$2; shift 2 ;;
    --blocked) blocked=$2; shift 2 ;;
    --busy) busy=$2; shift 2 ;;
    --strace) count_calls=1; shift ;;
    --against) against=$2; shift 2 ;;
    --floor) floor=$2; shift 2 ;;
    *) echo "compare-trash: unknown option $1" >&2; exit 2 ;;
  esac
done
other=""
if [ -n "$against" ]; then
  other=$against/bench/tool_trash_session
  [ -x "$other" ] || { echo "compare-trash: $other is missing" >&2; exit 2; }
fi
[ -z "$floor" ] || [ -x "$floor" ] || { echo "compare-trash: $floor is not a program" >&2; exit 2; }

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
figures=$home/figures # one "name value" line per figure and round
# The figures of one line of output: the session tool's in-use share and its pass's threads, the
# bare pass's milliseconds per item.
in_use() { sed -n 's/.*(in use \([0-9.]*\),.*/\1/p' <<<"$1"; }
pass_threads_of() { sed -n 's/.* on \([0-9]*\) threads$/\1/p' <<<"$1"; }
bare_pass() { sed -n 's/.*(pass \([0-9.]*\),.*/\1/p' <<<"$1"; }

session() { # name tool folder
  local start out
  start=$(millis)
  out=$("$2" "$3")
  awk -v t="$(($(millis) - start))" -v n="$files" -v name="$1" 'BEGIN { printf "%s %.3f\n", name, t / 1e6 / n }' >>"$figures"
  echo "$1 in-use $(in_use "$out")" >>"$figures"
  local spread
  spread=$(pass_threads_of "$out")
  [ -z "$spread" ] || pass_threads=$spread
  echo "  $1: $out"
}

threads=$( (cat /proc/[0-9]*/status 2>/dev/null || true) | awk '$1 == "Threads:" { n += $2 } END { print n }')
echo "processes: $(find /proc -maxdepth 1 -name '[0-9]*' | wc -l) ($threads threads), files per side: $files," \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
# A short session first, which also tells over how many threads a pass spreads.
make_files "$home/Documents/first"
first=$("$tool" "$home/Documents/first")
pass_threads=$(pass_threads_of "$first")
[ -n "$pass_threads" ] || pass_threads=1
for ((r = 1; r <= rounds; r++)); do
  echo "round $r (load $(cut -d' ' -f1 /proc/loadavg)):"
  steps="ours trash-put"
  [ -n "$other" ] && steps="$steps against"
  [ -n "$floor" ] && steps="$steps floor"
  for step in $(printf '%s\n' $steps | shuf); do
    case $step in
      ours) make_files "$home/Documents/ours$r"; sync; session session "$tool" "$home/Documents/ours$r" ;;
      against) make_files "$home/Documents/against$r"; sync; session against "$other" "$home/Documents/against$r" ;;
      trash-put)
        make_files "$home/Documents/theirs$r"
        sync
        start=$(millis)
        (cd "$home/Documents/theirs$r" && trash-put -- ./*)
        awk -v t="$(($(millis) - start))" -v n="$files" 'BEGIN { printf "trash-put %.3f\n", t / 1e6 / n }' >>"$figures"
        echo "  trash-put: $(tail -1 "$figures" | cut -d' ' -f2) ms per item"
        ;;
      floor)
        make_files "$home/floor$r"
        for t in 1 "$pass_threads"; do
          out=$("$floor" "$home/floor$r" "$files" "$t" pass)
          echo "floor-$t $(bare_pass "$out")" >>"$figures"
          echo "  bare pass on $t thread(s): $out"
        done
        # The same passes with each item's move and journal writes between them, as in a session.
        out=$("$floor" "$home/floor$r" "$files" "$pass_threads" both)
        echo "floor-$pass_threads-between-moves $(bare_pass "$out")" >>"$figures"
        echo "  bare pass between moves on $pass_threads thread(s): $out"
        rm -rf "$home/floor$r" "$home/Trash" "$home/journal.jsonl"
        ;;
    esac
  done
done
echo "medians over $rounds rounds (ms per item):"
sort -k1,1 -k2,2 "$figures" | awk '
  { key = NF == 3 ? $1 " " $2 : $1; value = NF == 3 ? $3 : $2; list[key] = list[key] " " value; count[key]++ }
  END {
    for (key in list) {
      n = split(substr(list[key], 2), a, " ");
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
      median[key] = n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2;
      printf "  %-18s %8.3f\n", key, median[key]
    }
    if ("session in-use" in median)
      for (key in median) if (key ~ /^floor-/ && median[key] > 0) {
        spread = substr(key, 7); between = sub(/-between-moves/, "", spread) ? " between moves" : "";
        printf "  in-use share / bare pass on %s thread(s)%s: %.2f\n", spread, between, median["session in-use"] / median[key]
      }
    if ("against in-use" in median && median["against in-use"] > 0)
      printf "  in-use share / the other build'"'"'s: %.2f\n", median["session in-use"] / median["against in-use"];
  }' | sort

if [ "$count_calls" = 1 ]; then
  command -v strace >/dev/null || { echo "compare-trash: strace is not installed" >&2; exit 2; }
  make_files "$home/Documents/counted"
  strace -f -c -o "$home/calls" "$tool" "$home/Documents/counted" >/dev/null
  echo "system calls per item of the whole session (strace -f -c):"
  awk -v n="$files" '$4 ~ /^[0-9]+$/ && $NF != "total" { calls[$NF] = $4 } $NF == "total" { total = $4 }
    END { for (c in calls) if (calls[c] / n >= 1) printf "  %-16s %8.1f\n", c, calls[c] / n;
          printf "  %-16s %8.1f\n", "total", total / n }' "$home/calls" | sort -k2 -rn
fi
