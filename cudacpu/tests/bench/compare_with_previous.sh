#!/usr/bin/env bash
# Runs the stream benchmark (stream_benchmark.cpp) against this tree's stand-in and an earlier
# version's, alternated on the same cores, and prints the median time of each case and the ratio
# today / previous. Not part of the test command.
#   cudacpu/tests/bench/compare_with_previous.sh [REVISION]
# REVISION (default 97a346d) is extracted with git archive into a temporary folder, whose stand-in
# is built in its release configuration. Environment: CPUS (the cores both run on, taskset's list,
# default 0,1), RUNS (runs of each case and version, default 5), KEEP=1 keeps the temporary folder.
# The cases "beside a neighbour" run while another process built against today's stand-in keeps 8
# host threads launching and synchronising on the same cores.
set -euo pipefail

revision=${1:-97a346d}
cpus=${CPUS:-0,1}
runs=${RUNS:-5}
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
bench="$root/cudacpu/tests/bench"
work=$(mktemp -d)
neighbour_pid=""
cleanup() {
  if [ -n "$neighbour_pid" ]; then kill "$neighbour_pid" 2>/dev/null || true; fi
  if [ "${KEEP:-0}" != 1 ]; then rm -rf "$work"; else echo "kept $work" >&2; fi
}
trap cleanup EXIT

mkdir -p "$work/previous"
git -C "$root" archive "$revision" | tar -x -C "$work/previous"

# Builds the stand-in of the tree at $1 (release configuration) and the benchmark against it, as $2.
build() {
  local tree=$1 out=$2
  (cd "$tree" && cmake --preset release >/dev/null && cmake --build --preset release --target cudacpu >/dev/null)
  g++ -std=c++20 -O2 -DNDEBUG -fstack-clash-protection -mtls-dialect=gnu2 \
    -I"$tree/cudacpu/include" -I"$tree/cudacpu/portable" -I"$bench" \
    -x c++ "$bench/stream_kernels.cu" -x none "$bench/stream_benchmark.cpp" \
    "$tree/build/release/cudacpu/libcudacpu.a" -lboost_context -pthread -o "$out"
}
echo "building today's stand-in ($root) and $revision's ($work/previous)" >&2
build "$root" "$work/today"
build "$work/previous" "$work/previous_bench"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs case $1 RUNS times with each version, alternating which goes first; prints a table row.
measure() {
  local what=$1 label=$2 r previous_times="" today_times=""
  for ((r = 0; r < runs; r++)); do
    if ((r % 2 == 0)); then
      previous_times+="$(taskset -c "$cpus" "$work/previous_bench" "$what")"$'\n'
      today_times+="$(taskset -c "$cpus" "$work/today" "$what")"$'\n'
    else
      today_times+="$(taskset -c "$cpus" "$work/today" "$what")"$'\n'
      previous_times+="$(taskset -c "$cpus" "$work/previous_bench" "$what")"$'\n'
    fi
  done
  local previous today
  previous=$(printf '%s' "$previous_times" | median)
  today=$(printf '%s' "$today_times" | median)
  awk -v l="$label" -v p="$previous" -v t="$today" 'BEGIN { printf "| %-46s | %10.4f | %10.4f | %6.2f |\n", l, p, t, t / p }'
}

echo "| case (cores $cpus, median of $runs)                | $revision (s) | today (s) | ratio |"
echo "|---|---|---|---|"
for what in launches-one-stream launches-32-streams syncthreads pipeline; do
  measure "$what" "$what, alone"
done
taskset -c "$cpus" "$work/today" neighbour 3600 &
neighbour_pid=$!
sleep 1
for what in launches-one-stream launches-32-streams; do
  measure "$what" "$what, beside a neighbour"
done
