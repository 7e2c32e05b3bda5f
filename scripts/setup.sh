#!/usr/bin/env bash
# Installs, from Debian packages, everything the build and the tests need. Idempotent.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config dpkg-dev binutils
  protobuf-compiler libprotobuf-dev
  libjsoncpp-dev libtinyxml2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-context-dev
  clang-format
  libxml2-utils
  libpng-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
