#!/usr/bin/env bash
# Checks that scripts/check-format.sh checks the sources it finds, in a git checkout (the tracked
# ones) and in a tree without git's history, as a source archive unpacks (those that .gitignore does
# not leave out, so not a build tree's), and that it ends, refusing in one line, where it finds
# none. Each run has its standard input open and empty, so that a run that reads it waits: the
# timeout then fails the case.
set -euo pipefail
scripts="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/input"
exec 3<>"$work/input"

# name, git checkout (tracked files: all but untracked.cpp), files as path=content (\n a line end)
# joined by &, status, expected last line
cases=(
  "an archive's sources are checked, the build tree's not|no|src/a.cpp=int a();\n&k/k.cu=int k();\n&build/x/b.cpp=int  b( );\n&build/x/b.cu=int b = std::max(1, 2);\n|0|check-format: 2 files formatted"
  "an archive's unformatted source fails|no|src/a.cpp=int  a( );\n&k/k.cu=int k();\n|1|check-format: the files above are not formatted; run scripts/check-format.sh --fix"
  "an archive's kernel that reaches std::max fails|no|src/a.cpp=int a();\n&k/k.cu=int k = std::max(1, 2);\n|1|check-kernel-spellings: * write min/max, fminf/fmaxf, or fmin/fmax of doubles"
  "an archive without a source is refused|no|README=a tree\n|1|list-sources: no file matches *.cpp *.h *.cu *.cuh *.c in *"
  "a checkout's tracked sources are checked, the untracked not|yes|src/a.cpp=int a();\n&k/k.cu=int k();\n&untracked.cpp=int  u( );\n|0|check-format: 2 files formatted"
)
failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r name checkout files status last <<<"$row"
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/scripts"
  cp "$scripts/check-format.sh" "$scripts/check-kernel-spellings.sh" "$scripts/list-sources.sh" "$tree/scripts/"
  cp "$scripts/../.clang-format" "$scripts/../.gitignore" "$tree/"
  IFS='&' read -ra entries <<<"$files"
  for entry in "${entries[@]}"; do
    mkdir -p "$(dirname "$tree/${entry%%=*}")"
    printf '%b' "${entry#*=}" >"$tree/${entry%%=*}"
  done
  if [ "$checkout" = yes ]; then
    git -C "$tree" init -q
    git -C "$tree" add -- . ':!untracked.cpp'
  fi
  got=0
  timeout 60 bash "$tree/scripts/check-format.sh" <&3 >"$work/output" 2>&1 || got=$?
  # shellcheck disable=SC2053 # the expected line is a pattern
  if [ "$got" != "$status" ] || [[ "$(tail -n 1 "$work/output")" != $last ]]; then
    echo "FAILED: $name: status $got (not $status), last line not \"$last\":"
    cat "$work/output"
    failed=1
  fi
done
exit $failed
