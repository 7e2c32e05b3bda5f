#!/usr/bin/env bash
# Fails when a kernel source (.cu, .cuh) spells a minimum or maximum that the CPU stand-in cannot compute
# as a GPU does and cannot refuse at compile time: std::min, std::max, std::fmin and std::fmax (also in a
# using-declaration), and ::fmin and ::fmax. Under the stand-in they reach the standard library's or the C
# library's, which give one of two equal operands by their order (+0 and -0) and, for std::min and
# std::max, no NaN rule. Kernels write min and max, fminf and fmaxf, or fmin and fmax of doubles.
#   scripts/check-kernel-spellings.sh            checks every .cu and .cuh file (scripts/list-sources.sh)
#   scripts/check-kernel-spellings.sh FILE...    checks the given files
# Each run first checks the check on lines that it must refuse and lines that it must accept.
set -euo pipefail
cd "$(dirname "$0")/.."

pattern='\bstd[[:space:]]*::[[:space:]]*(fmin|fmax|min|max)\b|(^|[^[:alnum:]_>:])::[[:space:]]*(fmin|fmax)\b'

sample=$(mktemp -d)
trap 'rm -rf "$sample"' EXIT
cat >"$sample/refused.cu" <<'EOF'
    const float a = std::fmax(x, y);
    const float b = std::fmin(x, 0.0f);
    const int c = std::max(i, j);
    const int d = std::min<int>(i, j);
    using std::max;
    const float e = std :: fmax(x, y);
    const float f = ::fmax(x, y);
    return ::fmin(x, y);
EOF
cat >"$sample/accepted.cu" <<'EOF'
    const float a = fmaxf(x, y) + std::fmaxf(x, y) + fminf(x, y);
    const int c = max(i, j) + min(i, j) + ::max(i, j);
    const double d = fmax(u, v) + fmin(u, v);
    const float e = std::numeric_limits<float>::max() + std::numeric_limits<float>::min();
    const float f = std::min_element(p, q) - std::maxValue;
    const float fmax = max(fr, max(fg, fb));
EOF
refusedLines=$(grep -cE "$pattern" "$sample/refused.cu" || true)
acceptedLines=$(grep -cE "$pattern" "$sample/accepted.cu" || true)
if [ "$refusedLines" -ne "$(wc -l <"$sample/refused.cu")" ] || [ "$acceptedLines" -ne 0 ]; then
  echo "check-kernel-spellings: the check itself is wrong: it refused $refusedLines of" \
    "$(wc -l <"$sample/refused.cu") lines it must refuse and $acceptedLines lines it must accept" >&2
  exit 1
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  list=$(bash scripts/list-sources.sh '*.cu' '*.cuh')
  mapfile -t files <<<"$list"
fi
if grep -nHE "$pattern" -- "${files[@]}" >&2; then
  echo "check-kernel-spellings: the kernel lines above reach a library minimum or maximum; write min/max," \
    "fminf/fmaxf, or fmin/fmax of doubles" >&2
  exit 1
fi
echo "check-kernel-spellings: ${#files[@]} kernel files checked"
