#!/usr/bin/env bash
# Runs every benchmark program of a build folder, one after the other.
set -eu
build=$1
shopt -s nullglob
ran=0
for b in "$build"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
  ran=1
done
[ "$ran" = 1 ] || echo "no benchmarks built yet"
