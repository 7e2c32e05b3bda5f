#!/usr/bin/env bash
# Checks that scripts/setup.sh waits while another update holds the package lists' lock (apt-get
# update then fails at once, whatever DPkg::Lock::Timeout says), in whatever language the locale
# variables ask for, and fails at once on any other failed update. apt-get, dpkg-query and sudo are stand-ins on PATH: nothing is installed.
set -euo pipefail
setup="$(cd "$(dirname "$0")/.." && pwd)/setup.sh"
fakes=$(mktemp -d)
trap 'rm -rf "$fakes"' EXIT

# Every package missing; sudo runs the command; apt-get update fails with the $FAILURE message
# ("lock" or "index") for the first $FAILED_UPDATES calls (each call counted in $fakes/updates),
# and install succeeds. Like apt, the stand-in speaks the language that gettext picks: LANGUAGE
# first, unless the messages' locale (LC_ALL, else LC_MESSAGES, else LANG) is C or POSIX, then
# that locale; here German ("de...") or English.
printf '#!/bin/sh\nexit 1\n' > "$fakes/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' > "$fakes/sudo"
cat > "$fakes/apt-get" <<'FAKE'
#!/bin/sh
locale=${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}
case $locale in C | POSIX) language=C ;; *) language=${LANGUAGE:-$locale} ;; esac
case $language in
  de*) lock="E: Sperre /var/lib/apt/lists/lock konnte nicht erlangt werden. Sie wird von Prozess 1 (apt-get) gehalten."
       index="E: Einige Indexdateien konnten nicht heruntergeladen werden." ;;
  *) lock="E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)"
     index="E: Some index files failed to download." ;;
esac
case " $* " in *" update "*)
  echo update >> "$FAKES/updates"
  if [ "$(wc -l < "$FAKES/updates")" -le "$FAILED_UPDATES" ]; then
    if [ "$FAILURE" = lock ]; then echo "$lock" >&2; else echo "$index" >&2; fi
    exit 100
  fi;;
esac
FAKE
chmod +x "$fakes"/*

# name, the locale variables of the run, failure, failed updates, expected status, expected update calls
cases=(
  "the lists' lock held twice is waited for|LANG=C.UTF-8|lock|2|0|3"
  "so it is in German|LANG=de_DE.UTF-8|lock|1|0|2"
  "and with German as the first language of C.UTF-8|LANG=C.UTF-8 LANGUAGE=de:en|lock|1|0|2"
  "another failure fails at once, with its status|LANG=C.UTF-8|index|1|100|1"
  "so it does in German|LANG=de_DE.UTF-8|index|1|100|1"
)
failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r name locale failure failures status calls <<< "$row"
  rm -f "$fakes/updates"
  got=0
  # shellcheck disable=SC2086 # the locale variables are separate words
  env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE $locale FAKES="$fakes" FAILURE="$failure" \
    FAILED_UPDATES="$failures" PATH="$fakes:$PATH" bash "$setup" > "$fakes/output" 2>&1 || got=$?
  made=$(wc -l < "$fakes/updates")
  if [ "$got" != "$status" ] || [ "$made" != "$calls" ]; then
    echo "FAILED: $name: status $got (not $status), $made updates (not $calls):"
    cat "$fakes/output"
    failed=1
  fi
done
exit $failed
