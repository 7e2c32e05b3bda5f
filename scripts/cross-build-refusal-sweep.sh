#!/usr/bin/env bash
# scripts/cross-build-refusal-sweep.sh <other tree> <this tree> [stride] [clip size WxH]
# Runs the example hosts of one build with the plug-in module of another, both ways, each swept over
# refused allocations: list_platforms and develop_clip of <other tree> with the module of <this tree>,
# and the same programs of <this tree> with the module of <other tree>. Both are release trees that
# built list_platforms, develop_clip and gputransforms; <this tree> built make_synthetic_clip and
# qis_refuse_nth_allocation too (examples/tests/RefuseNthAllocation.c, preloaded: it refuses the N-th
# allocation of the process and counts them). Each pair runs once unrefused, which gives the count of
# its allocations and what a run gives (the listing, the picture), then with allocation 1, 1 + stride,
# ... refused. A run must end with exit 0 and the unrefused run's listing or picture, or with exit 1;
# never by a signal. Prints the figures of each pair and fails when a run did otherwise.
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
  if [ ! -x "$file" ] && [ ! -f "$file" ]; then
    echo "cross-build-refusal-sweep: $file is missing" >&2
    exit 2
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$this/examples/make_synthetic_clip" "$work/clip" gen3 "${size%x*}" "${size#*x}" >/dev/null

failed=0

# run <allocation refused, 0 for none> <out file> <program and arguments...>: the exit status.
run() {
  local refused=$1 out=$2
  shift 2
  local status=0
  env LD_PRELOAD="$preload" QIS_REFUSED_ALLOCATION="$refused" QIS_ALLOCATION_COUNT_FILE="$work/count" \
    CUDACPU_DEVICE_COUNT=1 "$@" >"$out" 2>"$work/errors" || status=$?
  echo "$status"
}

# sweep <name> <result file: the listing or the picture> <program and arguments...>
sweep() {
  local name=$1 result=$2
  shift 2
  local status
  status=$(run 0 "$work/out" "$@")
  if [ "$status" -ne 0 ]; then
    echo "$name: the unrefused run ended with $status:" >&2
    cat "$work/errors" >&2
    failed=1
    return
  fi
  [ "$result" = stdout ] && sed '/^Plug-in folder: /d' "$work/out" >"$work/expected" || cp "$result" "$work/expected"
  local allocations
  allocations=$(cat "$work/count")
  local runs=0 done=0 refusedExit=0 signals=0 wrong=0
  for ((n = 1; n <= allocations; n += stride)); do
    rm -f "$result"
    status=$(run "$n" "$work/out" "$@")
    runs=$((runs + 1))
    if [ "$status" -gt 128 ]; then
      signals=$((signals + 1))
      echo "$name: allocation $n refused: signal $((status - 128)); $(tail -n 1 "$work/errors")" >&2
    elif [ "$status" -eq 1 ]; then
      refusedExit=$((refusedExit + 1))
    elif [ "$status" -eq 0 ]; then
      if [ "$result" = stdout ]; then
        sed '/^Plug-in folder: /d' "$work/out" >"$work/got"
      else
        cp "$result" "$work/got" 2>/dev/null || : >"$work/got"
      fi
      if cmp -s "$work/got" "$work/expected"; then
        done=$((done + 1))
      else
        wrong=$((wrong + 1))
        echo "$name: allocation $n refused: exit 0 with another result" >&2
      fi
    else
      wrong=$((wrong + 1))
      echo "$name: allocation $n refused: exit $status; $(tail -n 1 "$work/errors")" >&2
    fi
  done
  echo "$name: $allocations allocations, every ${stride}th refused: $runs runs, $done as unrefused, $refusedExit exit 1, $signals signals, $wrong otherwise"
  if [ "$signals" -ne 0 ] || [ "$wrong" -ne 0 ]; then
    failed=1
  fi
}

for pair in "other:$other:$this" "this:$this:$other"; do
  IFS=: read -r which hosts modules <<<"$pair"
  if [ "$which" = other ]; then
    label="hosts of $other with the module of $this"
  else
    label="hosts of $this with the module of $other"
  fi
  echo "== $label"
  sweep "list_platforms" stdout "$hosts/examples/list_platforms" "$modules/plugins"
  sweep "develop_clip" "$work/out.png" "$hosts/examples/develop_clip" --plugins "$modules/plugins" "$work/clip" \
    "$work/out.png"
done
exit "$failed"
