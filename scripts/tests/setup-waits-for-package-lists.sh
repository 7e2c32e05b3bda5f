#!/usr/bin/env bash
# Checks that scripts/setup.sh waits while another update holds the package lists' lock (apt-get
# update then fails at once, whatever DPkg::Lock::Timeout says) and fails at once on any other
# failed update. apt-get, dpkg-query and sudo are stand-ins on PATH: nothing is installed.
set -euo pipefail
setup="$(cd "$(dirname "$0")/.." && pwd)/setup.sh"
fakes=$(mktemp -d)
trap 'rm -rf "$fakes"' EXIT

# Every package missing; sudo runs the command; apt-get update fails with $FAILURE for the first
# $FAILED_UPDATES calls (each call counted in $fakes/updates), and install succeeds.
printf '#!/bin/sh\nexit 1\n' > "$fakes/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' > "$fakes/sudo"
cat > "$fakes/apt-get" <<'FAKE'
#!/bin/sh
case " $* " in *" update "*)
  echo update >> "$FAKES/updates"
  if [ "$(wc -l < "$FAKES/updates")" -le "$FAILED_UPDATES" ]; then echo "$FAILURE" >&2; exit 100; fi;;
esac
FAKE
chmod +x "$fakes"/*

# name, failure, failed updates, expected status, expected update calls
cases=(
  "the lists' lock held twice is waited for|E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)|2|0|3"
  "another failure fails at once, with its status|E: Some index files failed to download.|1|100|1"
)
failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r name failure failures status calls <<< "$row"
  rm -f "$fakes/updates"
  got=0
  FAKES=$fakes FAILURE=$failure FAILED_UPDATES=$failures PATH="$fakes:$PATH" bash "$setup" > "$fakes/output" 2>&1 || got=$?
  made=$(wc -l < "$fakes/updates")
  if [ "$got" != "$status" ] || [ "$made" != "$calls" ]; then
    echo "FAILED: $name: status $got (not $status), $made updates (not $calls):"
    cat "$fakes/output"
    failed=1
  fi
done
exit $failed
