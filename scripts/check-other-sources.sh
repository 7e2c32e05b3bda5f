#!/usr/bin/env bash
# scripts/check-other-sources.sh <build tree> <jobs> <target>...
# Runs the compiler's front end (-fsyntax-only: parsing and template instantiation, with every
# diagnostic of the language) on each source of a configured Ninja tree's full build that the given
# targets do not compile, with the very command of the tree's compile database. A tree built for a few
# targets so has every one of its sources compiled by its compiler, without the cost of optimising
# and linking the programs it does not run. The files those sources need generated (protocol
# buffers, embedded data) and the test programs' precompiled headers are made first, by their
# targets' own steps. Fails, printing the compiler's messages, when a source does not compile.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 3 ]; then
  echo "usage: $0 <build tree> <jobs> <target>..." >&2
  exit 2
fi

python3 - "$@" <<'EOF'
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

tree, jobs, targets = sys.argv[1], int(sys.argv[2]), sys.argv[3:]


def output_of(words):
    return words[words.index("-o") + 1]


def objects_of(*goals):
    """The objects that building the goals compiles."""
    commands = subprocess.run(["ninja", "-C", tree, "-t", "commands", *goals], check=True, stdout=subprocess.PIPE,
                              text=True).stdout
    return {output_of(shlex.split(line)) for line in commands.splitlines() if " -c " in line and " -o " in line}


built = objects_of(*targets)
# Sources the tree leaves out of its full build (one that must not compile, say) are left out here too.
wanted = objects_of("all")

with open(os.path.join(tree, "compile_commands.json"), encoding="utf-8") as database:
    entries = json.load(database)
pending = []
order_steps = set()  # what the sources need made first: generated files and precompiled headers
for entry in entries:
    words = shlex.split(entry["command"])
    output = output_of(words)
    # A precompiled header is made by its own step, below, not checked.
    if output in built or output not in wanted or output.endswith((".pch", ".gch")):
        continue
    # A launcher (ccache) stands before the compiler, which is the word before the first option.
    first_option = next(i for i, word in enumerate(words) if word.startswith("-"))
    command = []
    skip = False
    for word in words[first_option - 1:]:
        if skip:
            skip = False
        elif word in ("-o", "-MT", "-MF"):
            skip = True
        elif word not in ("-MD", "-MMD"):
            command.append(word)
    pending.append((entry, command + ["-fsyntax-only"]))
    target = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
    if target:
        order_steps.add(f"cmake_object_order_depends_target_{target.group(1)}")
    # A test program's precompiled header: clang reads the one named by -include-pch, g++ the .gch
    # beside the header of -include.
    for i, word in enumerate(words[:-2]):
        if word == "-include-pch":
            order_steps.add(os.path.relpath(words[i + 2], tree))
        elif word == "-include" and words[i + 1].endswith("cmake_pch.hxx"):
            order_steps.add(os.path.relpath(words[i + 1] + ".gch", tree))

print(f"check-other-sources: {len(pending)} sources of {tree} are not compiled by {' '.join(targets)}", flush=True)
if not pending:
    sys.exit(0)
# Generated sources and headers: the steps each target's objects wait for in the build.
subprocess.run(["ninja", "-C", tree, "-j", str(jobs), *sorted(order_steps)], check=True)


def check(item):
    entry, command = item
    return entry["file"], subprocess.run(command, cwd=entry["directory"], stdout=subprocess.PIPE,
                                         stderr=subprocess.STDOUT, text=True)


failed = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for source, result in pool.map(check, pending):
        print(result.stdout, end="", flush=True)
        if result.returncode != 0:
            print(f"check-other-sources: {source} does not compile", file=sys.stderr, flush=True)
            failed += 1
if failed:
    sys.exit(f"check-other-sources: {failed} of {len(pending)} sources do not compile")
print(f"check-other-sources: the {len(pending)} sources compile")
EOF
