#!/usr/bin/env bash
# scripts/update-plugin-abi.sh [--same-version]
# Writes the stored description of the plug-in interface's binary layout,
# src/QuorImageSdk/tests/abi/PluginInterface.v<version>.abi, from the library of the interface built
# in the dev tree, for the interface version that kPluginInterfaceVersion in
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
stored=$folder/PluginInterface.v$version.abi

source scripts/compiler-cache.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target qis_plugin_interface_abi
library=build/dev/src/QuorImageSdk/tests/abi/libqis_plugin_interface_abi.so
written=$(mktemp)
trap 'rm -f "$written"' EXIT
abidw --no-corpus-path --no-comp-dir-path --no-show-locs --no-elf-needed --type-id-style hash --out-file "$written" \
  "$library"

if [ -f "$stored" ]; then
  if abidiff --harmless "$stored" "$written" >/dev/null; then
    echo "update-plugin-abi: the layout is the one stored for version $version"
    exit 0
  fi
  if ! $same_version; then
    abidiff --harmless "$stored" "$written" || true
    echo "update-plugin-abi: the layout differs from the one stored for version $version: raise" \
      "kPluginInterfaceVersion, or pass --same-version for a change that the stored layout's builds read the same" >&2
    exit 1
  fi
fi
cat "$written" >"$stored"
for other in "$folder"/PluginInterface.v*.abi; do
  if [ "$other" != "$stored" ]; then
    rm -f "$other"
  fi
done
echo "update-plugin-abi: wrote $stored"
