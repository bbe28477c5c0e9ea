#!/usr/bin/env bash
# Programs that show no window start without Qt: no Qt library among the shared libraries
# each one loads (ldd follows DT_NEEDED through every library), printfile's text form loads
# none at run time either, and liborvlib.so adds the Qt halves over liborvcore.so without a
# second copy of what liborvcore.so defines (the object runtime keeps process-wide state).
#   headless_libs_test.sh LIBORVCORE LIBORVLIB PRINTFILE SCS_FILE PROGRAM...
set -euo pipefail
core=$1
lib=$2
printfile=$3
scs=$4
shift 4

fail() { echo "$*" >&2; exit 1; }

for program in "$@"; do
  libs=$(ldd "$program") || fail "ldd cannot read $program"
  if qt=$(grep -E 'libQt[0-9]' <<<"$libs"); then
    fail "$(basename "$program") loads Qt: $qt"
  fi
done

# The test must be able to fail: the library with the Qt halves does list Qt.
# (ldd's output is kept first: grep -q ending a pipe early would fail it under pipefail.)
lib_libs=$(ldd "$lib")
grep -qE 'libQt[0-9]Widgets' <<<"$lib_libs" || fail "ldd lists no Qt Widgets for $(basename "$lib")"
grep -qF "$(basename "$(readlink -f "$core")" | sed 's/\.[0-9]*\.[0-9]*$//')" <<<"$lib_libs" ||
  fail "$(basename "$lib") does not stand on liborvcore.so"

# Functions and data defined in both would be two copies of one floor in a process.
defined() { nm -D --defined-only "$1" | awk '$2 ~ /^[TDB]$/ { print $3 }' | sort -u; }
twice=$(comm -12 <(defined "$core") <(defined "$lib"))
[ -z "$twice" ] || fail "defined in both libraries: $(head -n 5 <<<"$twice")"

# At run time: the dynamic loader names every file it loads.
loaded=$(LD_DEBUG=files "$printfile" --scs --text "$scs" 2>&1 >/dev/null) || fail "printfile --text failed"
grep -q 'file=liborvcore' <<<"$loaded" || fail "LD_DEBUG showed no loads"
if qt=$(grep -E 'file=libQt[0-9]|file=liborvlib' <<<"$loaded"); then
  fail "printfile's text form loaded $(head -n 3 <<<"$qt")"
fi
echo "no Qt in: $(for p in "$@"; do basename "$p"; done | tr '\n' ' ')"
