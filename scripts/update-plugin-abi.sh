#!/usr/bin/env bash
# scripts/update-plugin-abi.sh [--same-version]
# Writes the stored descriptions of the plug-in interface's binary layout,
# src/QuorImageSdk/tests/abi/PluginInterface.v<version>.<clang|gnu>.abi, from the library of the
# interface built by each compiler (clang in the dev tree, g++ in the release tree, which builds what
# ships), for the interface version that kPluginInterfaceVersion in
# src/QuorImageSdk/Plugin/PluginEntryPoints.h states, and removes the descriptions of other versions.
# A layout that differs from the one stored for the same version is refused: raise the version first
# (modules of the older layout are then refused by the host), or pass --same-version for a change
# that a build of the stored layout reads the same (a new interface type, say, that no older build
# passes), and say why in the commit.
set -euo pipefail
cd "$(dirname "$0")/.."

same_version=false
if [ "${1:-}" = "--same-version" ]; then
  same_version=true
elif [ $# -ne 0 ]; then
  echo "usage: $0 [--same-version]" >&2
  exit 2
fi

version=$(sed -n 's/.*kPluginInterfaceVersion = \([0-9][0-9]*\);.*/\1/p' src/QuorImageSdk/Plugin/PluginEntryPoints.h)
if [ -z "$version" ]; then
  echo "update-plugin-abi: PluginEntryPoints.h states no kPluginInterfaceVersion" >&2
  exit 1
fi
folder=src/QuorImageSdk/tests/abi

source scripts/compiler-cache.sh
written=$(mktemp -d)
trap 'rm -rf "$written"' EXIT
# The description of each compiler's build, checked against the one stored before anything is written.
for tree in dev:clang release:gnu; do
  preset=${tree%%:*}
  compiler=${tree##*:}
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target qis_plugin_interface_abi
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs --no-elf-needed --type-id-style hash \
    --out-file "$written/$compiler.abi" "build/$preset/src/QuorImageSdk/tests/abi/libqis_plugin_interface_abi.so"
  stored=$folder/PluginInterface.v$version.$compiler.abi
  if [ -f "$stored" ] && ! $same_version && ! abidiff --harmless "$stored" "$written/$compiler.abi" >/dev/null; then
    abidiff --harmless "$stored" "$written/$compiler.abi" || true
    echo "update-plugin-abi: the layout that $compiler builds differs from the one stored for version $version:" \
      "raise kPluginInterfaceVersion, or pass --same-version for a change that the stored layout's builds read the same" >&2
    exit 1
  fi
done
for compiler in clang gnu; do
  cat "$written/$compiler.abi" >"$folder/PluginInterface.v$version.$compiler.abi"
done
for other in "$folder"/PluginInterface.v*.abi; do
  case "$other" in
    "$folder/PluginInterface.v$version.clang.abi" | "$folder/PluginInterface.v$version.gnu.abi") ;;
    *) rm -f "$other" ;;
  esac
done
echo "update-plugin-abi: wrote the descriptions of version $version"
