#!/usr/bin/env bash
# Checks that scripts/check-format.sh checks the sources it finds, in a git checkout (the tracked
# ones) and in a tree without git's history, as a source archive unpacks (those that .gitignore does
# not leave out, so not a build tree's), and that it ends, refusing in one line, where it finds
# none. A checkout that git refuses to read (another user's) is checked as an archive, with a line
# that says so, and the user's own git configuration (a global ignore file) changes nothing in an
# archive. Each run has its standard input open and empty, so that a run that reads it waits: the
# timeout then fails the case.
set -euo pipefail
scripts="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/input"
exec 3<>"$work/input"

# A home whose git configuration ignores every source: a global ignore file named in .gitconfig, and
# the one git reads by default.
mkdir -p "$work/home/.config/git"
printf '[core]\n\texcludesFile = %s\n' "$work/home/ignore" >"$work/home/.gitconfig"
printf '*.cpp\n*.cu\n' >"$work/home/ignore"
printf '*.cpp\n*.cu\n' >"$work/home/.config/git/ignore"

# name, git checkout (tracked files: all but untracked.cpp), files as path=content (\n a line end)
# joined by &, status, expected last line, and optionally who runs it (ignoring: a user whose git
# configuration ignores every source; other: the tree is another user's, which only root can
# arrange) and a line the output must hold
cases=(
  "an archive's sources are checked, the build tree's not|no|src/a.cpp=int a();\n&k/k.cu=int k();\n&build/x/b.cpp=int  b( );\n&build/x/b.cu=int b = std::max(1, 2);\n|0|check-format: 2 files formatted"
  "an archive's unformatted source fails|no|src/a.cpp=int  a( );\n&k/k.cu=int k();\n|1|check-format: the files above are not formatted; run scripts/check-format.sh --fix"
  "an archive's kernel that reaches std::max fails|no|src/a.cpp=int a();\n&k/k.cu=int k = std::max(1, 2);\n|1|check-kernel-spellings: * write min/max, fminf/fmaxf, or fmin/fmax of doubles"
  "an archive without a source is refused|no|README=a tree\n|1|list-sources: no file matches *.cpp *.h *.cu *.cuh *.c in *"
  "a checkout's tracked sources are checked, the untracked not|yes|src/a.cpp=int a();\n&k/k.cu=int k();\n&untracked.cpp=int  u( );\n|0|check-format: 2 files formatted"
  "an archive's sources are checked whatever the user's git ignores|no|src/a.cpp=int a();\n&k/k.cu=int k();\n|0|check-format: 2 files formatted|ignoring"
  "a checkout git refuses is checked as an archive, saying so|yes|src/a.cpp=int a();\n&k/k.cu=int k();\n&untracked.cpp=int u();\n|0|check-format: 3 files formatted|other|list-sources: git does not read the checkout in *detected dubious ownership *: listing its files as in a source archive, untracked ones too *"
)
failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r name checkout files status last user said <<<"$row"
  if [ "${user:-}" = other ] && [ "$(id -u)" != 0 ]; then
    echo "skipped: $name: only root can give the tree to another user"
    continue
  fi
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
  home=$HOME
  case "${user:-}" in
    ignoring) home="$work/home" ;;
    other) chown -R 65534:65534 "$tree" ;;
  esac
  got=0
  HOME="$home" timeout 60 bash "$tree/scripts/check-format.sh" <&3 >"$work/output" 2>&1 || got=$?
  saying=1
  if [ -n "${said:-}" ]; then
    saying=0
    while IFS= read -r line; do
      # shellcheck disable=SC2053 # the expected line is a pattern
      [[ "$line" == $said ]] && saying=1
    done <"$work/output"
  fi
  if [ "$got" != "$status" ] || [[ "$(tail -n 1 "$work/output")" != $last ]] || [ "$saying" = 0 ]; then
    echo "FAILED: $name: status $got (not $status), last line not \"$last\"${said:+, or no line \"$said\"}:"
    cat "$work/output"
    failed=1
  fi
done
exit $failed
