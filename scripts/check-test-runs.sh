#!/usr/bin/env bash
# scripts/check-test-runs.sh <build tree> <run>...
# Fails, naming them, when tests of a configured tree carry no label of the given runs of the test
# command (cmake/ProjectTesting.cmake), so that none of those runs would take them. A test program's
# labels are checked when the tree is configured; this catches the tests added by hand (add_test) and
# cases whose labels were changed. The placeholder that CTest lists for a test program not built in
# the tree stands for cases whose labels that check saw.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <build tree> <run>..." >&2
  exit 2
fi
tree=$1
shift

python3 - "$tree" "$@" <<'EOF'
import json
import subprocess
import sys

tree, runs = sys.argv[1], set(sys.argv[2:])
listing = subprocess.run(["ctest", "--test-dir", tree, "--show-only=json-v1"], check=True, stdout=subprocess.PIPE,
                         text=True).stdout
tests = json.loads(listing)["tests"]
outside = []
for test in tests:
    if test["name"].endswith("_NOT_BUILT"):
        continue
    labels = next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), [])
    if not runs.intersection(labels):
        outside.append(f"{test['name']} (labels: {' '.join(labels) or 'none'})")
for line in outside:
    print(f"check-test-runs: in no run of the test command: {line}", file=sys.stderr)
if outside:
    sys.exit(f"check-test-runs: {len(outside)} of {len(tests)} tests are in no run (runs: {' '.join(sorted(runs))})")
print(f"check-test-runs: each of the {len(tests)} tests is in a run")
EOF
