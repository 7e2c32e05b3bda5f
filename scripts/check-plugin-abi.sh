#!/usr/bin/env bash
# scripts/check-plugin-abi.sh <library of the plug-in interface> <stored description>
# Compares the binary layout of the plug-in interface, as the built library of the interface
# (src/QuorImageSdk/tests/abi/) shows it, with the stored description of the interface version that
# the headers state. Fails with abidiff's report when they differ, or when no description is stored
# for that version: the layout changed, and scripts/update-plugin-abi.sh writes the description
# again, with the version raised where an older build would read the changed types otherwise.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <library> <stored description>" >&2
  exit 2
fi
library=$1
stored=$2
fix="the plug-in interface's layout changed: see kPluginInterfaceVersion in src/QuorImageSdk/Plugin/PluginEntryPoints.h and run scripts/update-plugin-abi.sh"

if ! command -v abidiff >/dev/null; then
  echo "check-plugin-abi: abidiff is missing (Debian package abigail-tools: scripts/setup.sh installs it)" >&2
  exit 1
fi
if [ ! -f "$stored" ]; then
  echo "check-plugin-abi: no stored description $stored for this interface version; $fix" >&2
  exit 1
fi
status=0
# --harmless: an enumerator added, which abidiff leaves out by default, changes values that cross too.
abidiff --harmless "$stored" "$library" || status=$?
if [ "$status" -ne 0 ]; then
  echo "check-plugin-abi: abidiff exited with $status; $fix" >&2
  exit 1
fi
echo "check-plugin-abi: the plug-in interface's layout is the one stored in $(basename "$stored")"
