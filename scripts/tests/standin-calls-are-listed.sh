#!/usr/bin/env bash
# scripts/tests/standin-calls-are-listed.sh <clang++>
# Holds cudacpu/README.md's list of the CUDA functions that the stand-in offers to what its headers
# declare: every function that a header of cudacpu/include declares outside the stand-in's own
# namespaces is in the list's bullets, every name in those bullets is declared, and no name of the
# list of absent calls is (as a function or a macro). The declarations are read from clang's syntax
# tree of all the headers together, so that functions a macro defines (the atomics, min and max)
# count too.
set -euo pipefail
compiler=$1
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$root/cudacpu/include" && find . -name '*.h' | sed 's|^\./||' | sort | sed 's|.*|#include "&"|') >"$work/all.cpp"
"$compiler" -std=c++20 -fsyntax-only -fno-color-diagnostics -I "$root/cudacpu/include" -Xclang -ast-dump \
  "$work/all.cpp" >"$work/tree.txt"

python3 - "$work/tree.txt" "$root/cudacpu/include/" "$root/cudacpu/README.md" <<'PY'
import glob
import re
import sys

tree, include, readme = sys.argv[1], sys.argv[2], sys.argv[3]

# The syntax tree names a file where a place (a node's start, end or name) first differs in file from
# the place before it: the current file is the last one named. Functions count at the top level and
# directly inside an extern "C" block at the top level; those of namespaces are the stand-in's own.
place = re.compile(r"(<[a-z -]+>|[^<>:, ]*/[^<>:, ]*):\d+:\d+")
function = re.compile(r"^(?:[|`]-|[| ] [|`]-)(?:FunctionDecl|FunctionTemplateDecl) 0x[0-9a-f]+ .*? (\w+) '")
template = re.compile(r"^(?:[|`]-|[| ] [|`]-)FunctionTemplateDecl 0x[0-9a-f]+ .*? (\w+)$")
top = re.compile(r"^[|`]-(\w+)")
current = None
linkage = False
declared = set()
with open(tree, errors="replace") as lines:
    for line in lines:
        # A declaration belongs to the file it starts in; a macro's may end or be named elsewhere.
        start = re.match(r"^[-|` ]*\w+ 0x[0-9a-f]+ (?:(?:parent|prev) 0x[0-9a-f]+ )*<" + place.pattern, line)
        starts_in = start.group(1) if start else current
        named = place.findall(line)
        if named:
            current = named[-1]
        head = top.match(line)
        if head:
            linkage = head.group(1) == "LinkageSpecDecl"
        elif not re.match(r"^[| ] [|`]-", line) or not linkage:
            continue
        found = function.match(line) or template.match(line)
        if found and starts_in and starts_in.startswith(include):
            declared.add(found.group(1))

text = open(readme).read()
section = re.search(r"^## The CUDA functions it offers\n(.*?)(?=^## |\Z)", text, re.S | re.M)
if not section:
    sys.exit("standin-calls-are-listed: cudacpu/README.md has no section \"## The CUDA functions it offers\"")
body = section.group(1)
absent_at = body.find("\n### Absent")
if absent_at < 0:
    sys.exit("standin-calls-are-listed: the section has no \"### Absent\" part")
def bulleted(part):
    names = set()
    for line in re.findall(r"^- .*(?:\n  .*)*", part, re.M):
        names.update(re.findall(r"`([A-Za-z_]\w*)`", line))
    return names
listed = bulleted(body[:absent_at])
absent = bulleted(body[absent_at:])

failed = False
for name in sorted(declared - listed):
    print(f"standin-calls-are-listed: {name} is declared in cudacpu/include but not listed in cudacpu/README.md",
          file=sys.stderr)
    failed = True
for name in sorted(listed - declared):
    print(f"standin-calls-are-listed: {name} is listed in cudacpu/README.md but not declared in cudacpu/include",
          file=sys.stderr)
    failed = True
# An absent name may be a handle that a macro would give (cudaStreamPerThread), not a function.
defined = set()
for header in glob.glob(include + "**/*.h", recursive=True):
    defined.update(re.findall(r"^\s*#\s*define\s+(\w+)", open(header).read(), re.M))
for name in sorted(absent & (declared | defined)):
    print(f"standin-calls-are-listed: {name} is listed as absent in cudacpu/README.md but declared in cudacpu/include",
          file=sys.stderr)
    failed = True
if not declared:
    sys.exit("standin-calls-are-listed: no function found in the headers' syntax tree")
if failed:
    sys.exit(1)
print(f"standin-calls-are-listed: the {len(declared)} functions of cudacpu/include are listed, "
      f"and none of the {len(absent)} absent ones is declared")
PY
