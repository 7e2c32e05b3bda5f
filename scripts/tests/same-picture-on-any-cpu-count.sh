#!/usr/bin/env bash
# Develops one synthetic clip with develop_clip on one CPU and on up to eight (the usable CPUs of
# this process, the first eight of them; `taskset` sets the program's affinity, from which both the
# CPU stand-in and the picture writer take their number of threads), and checks that the two
# picture files are the same byte for byte: the file depends on the clip alone, not on the machine.
# Usage: same-picture-on-any-cpu-count.sh MAKE_SYNTHETIC_CLIP DEVELOP_CLIP
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 MAKE_SYNTHETIC_CLIP DEVELOP_CLIP" >&2
  exit 2
fi
maker=$1
host=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The usable CPUs, one a line, from a list such as 0-3,6,8-9.
usable=()
IFS=',' read -ra ranges < <(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
for range in "${ranges[@]}"; do
  for ((cpu = ${range%-*}; cpu <= ${range#*-}; ++cpu)); do
    usable+=("$cpu")
  done
done
if [ "${#usable[@]}" -lt 2 ]; then
  echo "skipped: this process may use ${#usable[@]} CPU, and the check needs two"
  exit 0
fi
many=("${usable[@]:0:8}")
many_list=$(IFS=','; echo "${many[*]}")

# 512 x 256: several strips of the picture's rows.
"$maker" "$work/clip" gen3 512 256 >/dev/null
taskset -c "${usable[0]}" "$host" "$work/clip" "$work/one.png" 2>/dev/null
taskset -c "$many_list" "$host" "$work/clip" "$work/many.png" 2>/dev/null
if ! cmp -s "$work/one.png" "$work/many.png"; then
  echo "same-picture-on-any-cpu-count: develop_clip wrote another file on ${#many[@]} CPUs than on one" >&2
  exit 1
fi
echo "same-picture-on-any-cpu-count: develop_clip wrote the same file on 1 and on ${#many[@]} CPUs"
