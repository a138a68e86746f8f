#!/usr/bin/env bash
# Measures one large-project benchmark twice in one run: on a quiet core, then
# with the machine loaded by other programs, and prints both medians and
# their ratio.
#
#   scripts/bench-under-load.sh [build folder] [benchmark filter] [core] [repetitions]
#   scripts/bench-under-load.sh build-release 'Load/gestures:10000/repeated:0'
#
# BURNERS=n sets the number of burners (BURNERS=0: the load already on the
# machine, whatever it is, makes the loaded case).
#
# Quiet: the benchmark runs pinned to one core. Where the script may (root),
# it also runs at a real-time priority there, so that other programs that
# happen to run on the machine do not take that core from it; on a quiet
# machine this changes nothing.
#
# Loaded: as many burners as the machine has cores, plus two (a load average
# of about 10 on 8 cores), each allocating, touching and freeing 4 MB over
# and over as compilers and other busy programs do (CPU time, page faults,
# memory given back to the system). They are not pinned: the scheduler spreads
# them over the cores, the benchmark's own included. The benchmark runs pinned
# to the same core as before, at normal priority.
set -eu

build=${1:-build}
filter=${2:-Load/gestures:10000/repeated:0}
core=${3:-0}
repetitions=${4:-5}
bench="$build/bin/bench_LargeProjectBench"

if [ ! -x "$bench" ]; then
  echo "no $bench: build the benchmarks first (cmake --build $build --target benchmarks)" >&2
  exit 1
fi

# The medians of the benchmark's repetitions, in milliseconds: its time, and
# the processor time when it reports one ("cpu_ms"; "-" otherwise).
run() {
  "$@" "$bench" "--benchmark_filter=^$filter/" "--benchmark_repetitions=$repetitions" \
      --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '/^name,/ { for (i = 1; i <= NF; ++i) if ($i == "\"cpu_ms\"") cpu = i }
             $1 ~ /_median"?$/ { print $3, (cpu ? $cpu : "-"); exit }'
}

quiet_prefix=(taskset -c "$core")
if chrt -f 50 true 2>/dev/null; then
  quiet_prefix=(chrt -f 50 taskset -c "$core")
fi

read -r quiet quiet_cpu <<< "$(run "${quiet_prefix[@]}")"

burners=()
stop_burners() {
  for pid in "${burners[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${burners[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_burners EXIT

burner_count=${BURNERS:-$(( $(nproc) + 2 ))}

for _ in $(seq 1 "$burner_count"); do
  python3 -c 'while True: bytearray(4 << 20)' &
  burners+=($!)
done

sleep 2   # the load settles
read -r loaded loaded_cpu <<< "$(run taskset -c "$core")"
load_average=$(cut -d' ' -f1 /proc/loadavg)
stop_burners
trap - EXIT

echo "$filter, median of $repetitions, core $core:"
echo "  quiet  ${quiet} ms (processor time ${quiet_cpu} ms)"
echo "  loaded ${loaded} ms (processor time ${loaded_cpu} ms; $burner_count burners, load average $load_average on $(nproc) cores)"
awk -v q="$quiet" -v l="$loaded" -v qc="$quiet_cpu" -v lc="$loaded_cpu" 'BEGIN {
  if (q > 0) printf "  loaded / quiet %.2f", l / q
  if (qc > 0 && lc > 0) printf " (processor time %.2f; share of the core it had while loaded %.0f%%)", lc / qc, 100 * lc / l
  print ""
}'
