#!/usr/bin/env bash
# scripts/cross-build-refusal-sweep.sh <other tree> <this tree> [stride] [clip size WxH]
# Runs the example hosts of one build with the plug-in module of another, both ways, each swept over
# refused allocations: list_platforms and develop_clip of <other tree> with the module of <this tree>,
# and the same programs of <this tree> with the module of <other tree>. Both are release trees that
# built list_platforms, develop_clip and gputransforms; <this tree> built make_synthetic_clip and
# qis_refuse_nth_allocation too (examples/tests/RefuseNthAllocation.c, preloaded: it refuses the N-th
# allocation of the process and counts them).
#
# Each pairing runs once unrefused, which gives the count of its allocations and what a run gives
# (the listing, the picture), then with each allocation of list_platforms refused in turn, and
# allocation 1, 1 + stride, ... of develop_clip (stride 7 and clips of 64 x 32 unless given). Each
# refused run is compared with the same host and its own build's module, the same allocation
# refused: a host that ends by a signal there too does so on its own (an older build may not answer
# every shortage of its own), which the module cannot change. A run must end with exit 0 and the
# unrefused run's listing or picture, or with exit 1, or as the host with its own module ends; never
# by a signal of its own. Prints the figures of each pairing; fails when a run did otherwise.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 4 ]; then
  echo "usage: $0 <other tree> <this tree> [stride] [clip size WxH]" >&2
  exit 2
fi
other=$(cd "$1" && pwd)
this=$(cd "$2" && pwd)
stride=${3:-7}
size=${4:-64x32}
preload="$this/examples/tests/libqis_refuse_nth_allocation.so"
for file in "$preload" "$this/examples/make_synthetic_clip"; do
  if [ ! -f "$file" ]; then
    echo "cross-build-refusal-sweep: $file is missing" >&2
    exit 2
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$this/examples/make_synthetic_clip" "$work/clip" gen3 "${size%x*}" "${size#*x}" >/dev/null

failed=0

# run <allocation refused, 0 for none> <program and arguments...>: the exit status; standard output
# in $work/out, standard error in $work/errors.
run() {
  local refused=$1
  shift
  local status=0
  env LD_PRELOAD="$preload" QIS_REFUSED_ALLOCATION="$refused" QIS_ALLOCATION_COUNT_FILE="$work/count" \
    CUDACPU_DEVICE_COUNT=1 "$@" >"$work/out" 2>"$work/errors" || status=$?
  echo "$status"
}

# What a run gave: the listing (without the folder's line) or the picture.
result_of() {
  if [ "$1" = stdout ]; then
    sed '/^Plug-in folder: /d' "$work/out"
  else
    cat "$1" 2>/dev/null || true
  fi
}

# sweep <name> <stride> <result file, or stdout> <host> <module folder> <own module folder> <arguments...>
# where the arguments put MODULES for the module folder.
sweep() {
  local name=$1 stride=$2 result=$3 host=$4 modules=$5 own=$6
  shift 6
  local crossed=() alone=()
  local arg
  for arg in "$@"; do
    crossed+=("${arg//MODULES/$modules}")
    alone+=("${arg//MODULES/$own}")
  done
  local status
  status=$(run 0 "$host" "${crossed[@]}")
  if [ "$status" -ne 0 ]; then
    echo "$name: the unrefused run ended with $status:" >&2
    cat "$work/errors" >&2
    failed=1
    return
  fi
  result_of "$result" >"$work/expected"
  local allocations
  allocations=$(cat "$work/count")
  local runs=0 same=0 refusedExit=0 hostOwn=0 signals=0 wrong=0 n
  for ((n = 1; n <= allocations; n += stride)); do
    rm -f "$result"
    status=$(run "$n" "$host" "${crossed[@]}")
    runs=$((runs + 1))
    if [ "$status" -eq 1 ]; then
      refusedExit=$((refusedExit + 1))
      continue
    fi
    if [ "$status" -eq 0 ] && cmp -s <(result_of "$result") "$work/expected"; then
      same=$((same + 1))
      continue
    fi
    local line
    line=$(tail -n 1 "$work/errors")
    rm -f "$result"
    local baseline
    baseline=$(run "$n" "$host" "${alone[@]}")
    if [ "$baseline" -eq "$status" ]; then
      hostOwn=$((hostOwn + 1))
    elif [ "$status" -gt 128 ]; then
      signals=$((signals + 1))
      echo "$name: allocation $n refused: signal $((status - 128)) ($line); with its own module $baseline" >&2
    else
      wrong=$((wrong + 1))
      echo "$name: allocation $n refused: exit $status ($line); with its own module $baseline" >&2
    fi
  done
  echo "$name: $allocations allocations, one in $stride refused: $runs runs; $same as unrefused, $refusedExit exit 1," \
    "$hostOwn as the host ends with its own module, $signals signals, $wrong otherwise"
  if [ "$signals" -ne 0 ] || [ "$wrong" -ne 0 ]; then
    failed=1
  fi
}

for hosts in "$other" "$this"; do
  if [ "$hosts" = "$other" ]; then modules=$this; else modules=$other; fi
  echo "== the hosts of $hosts with the module of $modules"
  sweep list_platforms 1 stdout "$hosts/examples/list_platforms" "$modules/plugins" "$hosts/plugins" MODULES
  sweep develop_clip "$stride" "$work/out.png" "$hosts/examples/develop_clip" "$modules/plugins" "$hosts/plugins" \
    --plugins MODULES "$work/clip" "$work/out.png"
done
exit "$failed"
