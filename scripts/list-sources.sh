#!/usr/bin/env bash
# Prints the project's files that match the given git pathspecs ('*.cpp', ...), one a line: in a git
# checkout the tracked ones; in a tree without its history (a source archive, a downloaded tarball)
# the files that git would track there, those that no .gitignore leaves out (build trees and the
# like). Fails with one line when git is missing or nothing matches, so that a caller never gets an
# empty list (clang-format given no file reads its standard input).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v git >/dev/null; then
  echo "list-sources: git is needed to list the sources by .gitignore; install it (scripts/setup.sh does)" >&2
  exit 1
fi
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  files=$(git ls-files -- "$@")
else
  # A history of its own, empty, lists every file of the tree as untracked; --exclude-standard
  # leaves out what .gitignore names, as in a checkout.
  history=$(mktemp -d)
  trap 'rm -rf "$history"' EXIT
  git init -q --bare "$history"
  files=$(git --git-dir="$history" --work-tree=. ls-files --others --exclude-standard -- "$@")
fi
if [ -z "$files" ]; then
  echo "list-sources: no file matches $* in $(pwd)" >&2
  exit 1
fi
printf '%s\n' "$files"
