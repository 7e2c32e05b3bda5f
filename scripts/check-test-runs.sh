#!/usr/bin/env bash
# scripts/check-test-runs.sh <build tree> <run>...
# Fails, naming them, when tests of a configured tree carry no label of the given runs of the test
# command (cmake/ProjectTesting.cmake), so that none of those runs would take them, or a label that is
# no run (a misspelt run, which the run it was meant for would leave out). The configuration checks
# the labels it sets; this catches labels set or changed after it, when CTest reads the tests. The
# placeholder that CTest lists for a test program not built in the tree stands for cases whose labels
# the configuration checked. A tree whose tests CTest cannot read fails with CTest's messages and a
# line that says so.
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
reading = subprocess.run(["ctest", "--test-dir", tree, "--show-only=json-v1"], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
if reading.returncode != 0:
    sys.stderr.write(reading.stderr)
    sys.exit(f"check-test-runs: CTest cannot read the tests of {tree} (exit code {reading.returncode}): "
             "see its messages above")
tests = json.loads(reading.stdout)["tests"]
wrong = []
for test in tests:
    if test["name"].endswith("_NOT_BUILT"):
        continue
    labels = next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), [])
    unknown = [label for label in labels if label not in runs]
    if unknown:
        wrong.append(f"{test['name']} (labels: {' '.join(labels)}; no run: {' '.join(unknown)})")
    elif not labels:
        wrong.append(f"{test['name']} (labels: none)")
for line in wrong:
    print(f"check-test-runs: not in a run of the test command by its labels: {line}", file=sys.stderr)
if wrong:
    sys.exit(f"check-test-runs: {len(wrong)} of {len(tests)} tests are not in a run by their labels "
             f"(runs: {' '.join(sorted(runs))})")
print(f"check-test-runs: each of the {len(tests)} tests is in a run, and each of its labels is a run")
EOF
