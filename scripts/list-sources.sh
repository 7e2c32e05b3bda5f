#!/usr/bin/env bash
# Prints the project's files that match the given git pathspecs ('*.cpp', ...), one a line: in a git
# checkout the tracked ones; in a tree without its history (a source archive, a downloaded tarball)
# the files that git would track there, those that no .gitignore of the tree leaves out (build trees
# and the like), whatever the user's own git configuration (a global ignore file, say) says. A
# checkout that git refuses to read (one owned by another user: "dubious ownership") is listed as
# such a tree, and a line says so. Fails with one line when git is missing or nothing matches, so
# that a caller never gets an empty list (clang-format given no file reads its standard input).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v git >/dev/null; then
  echo "list-sources: git is needed to list the sources by .gitignore; install it (scripts/setup.sh does)" >&2
  exit 1
fi
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  files=$(git ls-files -- "$@")
else
  if [ -e .git ]; then
    refusal=$(git rev-parse --show-toplevel 2>&1 | head -n 1 || true)
    echo "list-sources: git does not read the checkout in $(pwd) (${refusal#fatal: }): listing its files as in a" \
      "source archive, untracked ones too (git config --global --add safe.directory $(pwd -P) lets it be read)" >&2
  fi
  # A history of its own, empty, lists every file of the tree as untracked; --exclude-standard
  # leaves out what the tree's .gitignore files name, as in a checkout. Git reads no configuration
  # of the user or of the system here (nor the default global ignore file under HOME).
  history=$(mktemp -d)
  trap 'rm -rf "$history"' EXIT
  bare() {
    env -u GIT_CONFIG_PARAMETERS -u GIT_CONFIG_COUNT -u GIT_DIR -u GIT_WORK_TREE GIT_CONFIG_NOSYSTEM=1 \
      GIT_CONFIG_GLOBAL=/dev/null HOME="$history" XDG_CONFIG_HOME="$history" git "$@"
  }
  bare init -q --bare --template= "$history/git"
  files=$(bare --git-dir="$history/git" --work-tree=. ls-files --others --exclude-standard -- "$@")
fi
if [ -z "$files" ]; then
  echo "list-sources: no file matches $* in $(pwd)" >&2
  exit 1
fi
printf '%s\n' "$files"
