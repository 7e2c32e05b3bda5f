#!/usr/bin/env bash
# scripts/tests/documented-interface-version.sh
# README.md and docs/ARCHITECTURE.md state the plug-in interface version as "The plug-in interface
# version is N"; N must be kPluginInterfaceVersion of src/QuorImageSdk/Plugin/PluginEntryPoints.h.
set -euo pipefail
cd "$(dirname "$0")/../.."

version=$(sed -n 's/.*kPluginInterfaceVersion = \([0-9][0-9]*\);.*/\1/p' src/QuorImageSdk/Plugin/PluginEntryPoints.h)
if [ -z "$version" ]; then
  echo "PluginEntryPoints.h states no kPluginInterfaceVersion" >&2
  exit 1
fi
failed=0
for document in README.md docs/ARCHITECTURE.md; do
  # The statement may be broken across lines: the document is read as one line.
  stated=$(tr '\n' ' ' <"$document" | grep -o 'The plug-in interface version is [0-9][0-9]*' | sed 's/.* //' | sort -u)
  if [ "$stated" != "$version" ]; then
    echo "$document states the plug-in interface version as '${stated:-nothing}'; the header says $version" >&2
    failed=1
  fi
done
exit "$failed"
