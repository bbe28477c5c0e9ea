#!/usr/bin/env bash
# tools/run --com hotspots in its own process, with the programs, library and output folder
# ctest gives (ORV_RUN_PROGRAMS, ORV_COM_LIBRARY, ORV_COM_OUT), and no display.
#   comhotspots_run_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash tools/run --com hotspots)
echo "$out"
lines=$(grep -v '^OrvLib\|^comhost\|^The property frame' <<<"$out")
expected='2
Menu options
(?<=([0-9])\. )[A-Z][a-z]+(?: [a-z]+)*
$1{ENTER}
Function keys
F([0-9]{1,2})=[A-Za-z]+(?: [a-z]+)?
{PF$1}'
[ "$(head -n 7 <<<"$lines")" = "$expected" ] || fail "the hotspots read back through Items differ"
hex=$(sed -n 8p <<<"$lines")
# Version 1, the area 0,0,0,0, style 2 (link), no name, then the list: version 2, two hotspots.
[[ "$hex" =~ ^0201020002000200020002020600020202020109 ]] || fail "BinData does not start with the set's header: $hex"
[[ "$hex" =~ ^[0-9A-F]+$ ]] || fail "BinData is not upper-case hexadecimal"
grep -q "$(printf 'Menu options' | od -An -tx1 | tr -d ' \n' | tr a-f A-F)" <<<"$hex" || fail "BinData lacks the first description"
[ "$(sed -n 9,10p <<<"$lines")" = "2
Function keys" ] || fail "the second control did not take the set through BinData"
test -s "$ORV_COM_OUT/comhost-hotspots.png" || fail "no picture of the property frame"
