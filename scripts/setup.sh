#!/usr/bin/env bash
# Installs, from Debian packages, everything the build and the tests need. Idempotent.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config dpkg-dev binutils
  clang libclang-rt-14-dev lld
  protobuf-compiler libprotobuf-dev
  libjsoncpp-dev libtinyxml2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-context-dev
  clang-format
  libxml2-utils
  abigail-tools
  zlib1g-dev libpng-dev
  ccache
  locales
  python3 git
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
# Another install or update (a fresh machine's own updates at boot, say) holds apt's locks: wait
# for it rather than fail at once. DPkg::Lock::Timeout covers dpkg's locks; the package lists' lock,
# which an update takes, it does not, so an update that finds that lock held is tried again each
# second, for as long. That lock is known by apt's message, which is read in English: LC_ALL=C
# keeps apt's messages untranslated whatever LANG, LC_MESSAGES or LANGUAGE say.
lock_wait=(-o DPkg::Lock::Timeout=600)
lists_lock_wait=600
echo "setup: other package installs and updates running now are waited for, up to 10 minutes"
update_package_lists() {
  local output status waited
  for ((waited = 0; ; ++waited)); do
    output=$($SUDO env -u LANGUAGE LC_ALL=C apt-get "${lock_wait[@]}" update -qq 2>&1) && status=0 || status=$?
    if ((status == 0)); then
      [ -z "$output" ] || printf '%s\n' "$output"
      return 0
    fi
    if [[ $output != *"Could not get lock /var/lib/apt/lists/lock"* ]] || ((waited >= lists_lock_wait)); then
      printf '%s\n' "$output" >&2
      return "$status"
    fi
    sleep 1
  done
}
update_package_lists
$SUDO apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
