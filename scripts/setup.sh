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
  ccache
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
# Another install (a fresh machine's own updates at boot, say) holds apt's locks: wait for it
# rather than fail at once.
lock_wait=(-o DPkg::Lock::Timeout=600)
echo "setup: other package installs running now are waited for, up to 10 minutes"
$SUDO apt-get "${lock_wait[@]}" update -qq
$SUDO apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
