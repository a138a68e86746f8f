#!/usr/bin/env bash
# Runs every benchmark program of a build folder, one after the other. A
# program whose set-up fails makes the whole run fail, after the others ran.
set -eu
build=$1
shopt -s nullglob
ran=0
failed=()
for b in "$build"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true || failed+=("$(basename "$b")")
  ran=1
done
if [ "$ran" = 0 ]; then
  echo "no benchmarks were built" >&2
  exit 1
fi
if [ "${#failed[@]}" -gt 0 ]; then
  echo "benchmarks that could not be set up: ${failed[*]}" >&2
  exit 1
fi
