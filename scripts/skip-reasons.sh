#!/usr/bin/env bash
# Says in one line how many tests of a ctest run skipped and why, from the run's log
# (Testing/Temporary/LastTest.log of its tree): each GoogleTest skip's message, or the expression
# that marked a test skipped. Prints nothing when no test skipped.
# Usage: skip-reasons.sh LOG PREFIX   (PREFIX starts the line, e.g. the calling script's name)
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 LOG PREFIX" >&2
  exit 2
fi
awk -v prefix="$2" '
  # A test starts; a GoogleTest skip prints "file:line: Skipped" and its message on the next line.
  /^[0-9]+\/[0-9]+ Test: / { reason = ""; next }
  taking { if (reason == "") reason = $0; taking = 0; next }
  /: Skipped$/ { taking = 1; next }
  /^Skip regular expression found in output\. Regex=\[/ {
    if (reason == "") {
      reason = $0
      sub(/^Skip regular expression found in output\. Regex=\[/, "", reason)
      sub(/\]$/, "", reason)
    }
    if (!(reason in count)) first[reason] = ++reasons
    ++count[reason]
    ++skipped
  }
  END {
    if (skipped == 0) exit
    line = prefix ": " skipped " test" (skipped == 1 ? "" : "s") " skipped:"
    separator = " "
    # Most frequent reason first; of two as frequent, the one met first.
    while (length(count) > 0) {
      most = ""
      for (r in count) {
        if (most == "" || count[r] > count[most] || (count[r] == count[most] && first[r] < first[most])) most = r
      }
      line = line separator most " (" count[most] ")"
      separator = "; "
      delete count[most]
    }
    print line
  }
' "$1"
