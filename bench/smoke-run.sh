#!/usr/bin/env bash
# Runs each benchmark of one Google Benchmark program once with its least work, as the tests do:
# of every family of benchmarks only its first arguments (the smallest), one iteration each.
# Fails when the program fails, when a benchmark reports an error, or when none ran.
#   bench/smoke-run.sh PROGRAM
set -euo pipefail
program=$1
export ORLET_BENCH_SMOKE=1 # the benchmarks that fix their own iterations or time run once

names=$("$program" --benchmark_list_tests=true)
# A family is the name up to its first "/"; its first instance has the first arguments.
filter=$(awk -F/ '!seen[$1]++' <<<"$names" | sed 's/[][\\.^$*+?(){}|]/\\&/g' | paste -sd'|' -)
if [ -z "$filter" ]; then
  echo "smoke run: $program has no benchmark" >&2
  exit 1
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$program" --benchmark_filter="^($filter)\$" --benchmark_min_time=0 \
  --benchmark_out="$out" --benchmark_out_format=json

runs=$(grep -c '"run_name":' "$out" || true)
errors=$(grep -c '"error_occurred": true' "$out" || true)
if [ "$errors" -gt 0 ]; then
  echo "smoke run: $errors benchmark(s) of $program reported an error:" >&2
  grep -E '"(name|error_message)":' "$out" | grep -B1 '"error_message":' | grep -v '^--' >&2 || true
  exit 1
fi
if [ "$runs" -eq 0 ]; then
  echo "smoke run: no benchmark of $program ran" >&2
  exit 1
fi
echo "smoke run: $runs benchmark(s) of $program ran without an error"
