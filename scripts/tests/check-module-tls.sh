#!/usr/bin/env bash
# Fails when a module's thread-local block holds anything but the CPU stand-in's own variables. The
# C library allocates that block for each thread of a module loaded with dlopen when the thread
# first touches it, and ends the process when it cannot; a kernel's __shared__ variable, which is
# thread-local under the stand-in, would put its bytes there. The project's kernels declare their
# shared variables with QIS_SHARED, which lives in each block's shared memory instead.
#   scripts/tests/check-module-tls.sh MODULE...
set -euo pipefail

status=0
for module in "$@"; do
  # The thread-local symbols the module defines, by their demangled names.
  symbols=$(readelf -sW "$module" | awk '$4 == "TLS" && $7 != "UND" { print $8 }' | c++filt)
  if ! grep -q '^cudacpu::detail::t_exec$' <<<"$symbols"; then
    echo "check-module-tls: $module: no symbol table with the stand-in's thread-local variables" >&2
    status=1
    continue
  fi
  foreign=$(grep -v '^cudacpu::' <<<"$symbols" || true)
  if [ -n "$foreign" ]; then
    echo "check-module-tls: $module: thread-local variables outside the stand-in (a __shared__ in a" \
      "kernel? declare it with QIS_SHARED):" >&2
    echo "$foreign" >&2
    status=1
  fi
done
exit "$status"
