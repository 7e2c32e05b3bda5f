#!/usr/bin/env bash
# scripts/tests/plugin-abi-check-sees-each-change.sh <C++ compiler> <generated list of the interface's types>
# The plug-in interface's layout check (scripts/check-plugin-abi.sh) fails on each kind of change
# that a build of the previous layout would read otherwise. The library of the interface (the entry
# points and the generated list of types, src/QuorImageSdk/tests/abi/) is built once from a copy of
# the public headers and described with abidw, as scripts/update-plugin-abi.sh describes it; then
# once for each change below, made to another copy: the check must pass the first and fail each.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <C++ compiler> <PluginInterfaceTypes.cpp>" >&2
  exit 2
fi
compiler=$1
types=$2
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The options of the library's target (src/QuorImageSdk/tests/abi/CMakeLists.txt).
flags=(-std=c++20 -O0 -g -fPIC -shared -fvisibility=hidden -fvisibility-inlines-hidden)
if "$compiler" --version | grep -q clang; then
  flags+=(-fstandalone-debug)
else
  flags+=(-femit-class-debug-always)
fi

# Builds the library of the interface from the headers below $1/src into $1/lib.so.
build() {
  "$compiler" "${flags[@]}" -I"$1/src" "$root/src/QuorImageSdk/tests/abi/PluginEntryPointsAbi.cpp" "$types" \
    -o "$1/lib.so"
}

# A copy of the public headers in $1/src.
copy_headers() {
  mkdir -p "$1/src"
  cp -r "$root/src/QuorImageSdk" "$1/src/"
}

copy_headers "$work/base"
build "$work/base"
abidw --no-corpus-path --no-comp-dir-path --no-show-locs --no-elf-needed --type-id-style hash \
  --out-file "$work/base.abi" "$work/base/lib.so"
bash "$root/scripts/check-plugin-abi.sh" "$work/base/lib.so" "$work/base.abi" >/dev/null

# name|header below src/QuorImageSdk|sed program
changes=(
  "ResultCode renumbered|Types/Result.h|s/ResultCodeNotFound = 12,/ResultCodeNotFound = 13,/"
  "LogLevel renumbered|ILogger.h|s/Information = 4,/Information = 3,/"
  "PropertyTypeCategory renumbered|Metadata/IPropertyValue.h|s/PropertyTypeCategoryUUID = 10,/PropertyTypeCategoryUUID = 11,/"
  "TaskStatus enumerator added|Platform/TaskStatus.h|s/Failed = 4,/Failed = 4,\n    Paused = 5,/"
  "field added to Result's record|Types/Result.h|s/std::string message;/std::string message;\n        const char* fixedMessage;/"
  "field added to DeviceInfo|Platform/DeviceInfo.h|0,/^struct DeviceInfo {/s/^struct DeviceInfo {/struct DeviceInfo {\n    int32_t extra;/"
  "host interface's virtual operations reordered|Plugin/IQuorImageSdkPluginHost.h|/virtual ILogger\* getLogger() = 0;/d; s/\(virtual const char\* getPluginPath(const Types::UUID\& platformId) = 0;\)/\1\n    virtual ILogger* getLogger() = 0;/"
)
failed=0
for change in "${changes[@]}"; do
  IFS='|' read -r name header program <<<"$change"
  tree="$work/changed"
  rm -rf "$tree"
  copy_headers "$tree"
  sed -i "$program" "$tree/src/QuorImageSdk/$header"
  if cmp -s "$tree/src/QuorImageSdk/$header" "$root/src/QuorImageSdk/$header"; then
    echo "FAIL $name: the change left $header as it was" >&2
    failed=1
    continue
  fi
  build "$tree"
  if bash "$root/scripts/check-plugin-abi.sh" "$tree/lib.so" "$work/base.abi" >"$work/report" 2>&1; then
    echo "FAIL $name: the check passed" >&2
    failed=1
  else
    echo "ok   $name: the check fails"
  fi
done
exit "$failed"
