#!/usr/bin/env bash
# tools/run --com trace and --com macro, each in its own process, with the programs, library
# and output folder ctest gives (ORV_RUN_PROGRAMS, ORV_COM_LIBRARY, ORV_COM_OUT).
#   comrun_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(bash tools/run --com trace)
echo "$out"
grep -Eq '^ +08 \| +Password[ .]*: +\*+ +\|$' <<<"$out" || fail "the sign-on screen's password is not masked"
grep -Eq '^ +08 41 \|\*+\|$' <<<"$out" || fail "the password sent is not masked"
grep -q 'SendKeys("\*\*\*@T\*\*\*\*@E")' <<<"$out" || fail "the keys are not masked"
if grep -qi 'demo@E' <<<"$out"; then fail "the password reached the trace"; fi
grep -Eq ' Text signed on$' <<<"$out" || fail "the program's own record is missing"
grep -Eq ' Host 127\.0\.0\.1$' <<<"$out" || fail "no host record"
[ "$(ls "$ORV_COM_OUT/com-trace" | grep -c '\.hst$')" = 1 ] || fail "not exactly one trace file kept"

out=$(bash tools/run --com macro)
echo "$out"
grep -q 'Signed on as JOE\.' <<<"$out" || fail "the macro did not sign on"
grep -q 'SignOn' "$ORV_COM_OUT/com-macros.xml" || fail "the macro is not in the store"
