#!/usr/bin/env bash
# tools/run --com emulator --screenshot in its own process, with the programs, library and
# output folder ctest gives (ORV_RUN_PROGRAMS, ORV_COM_LIBRARY, ORV_COM_OUT): the terminal signs
# on, its screen's events arrive, and the window's picture holds it at a readable size.
#   comemulator_run_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash tools/run --com emulator --screenshot)
echo "$out"
for want in 'c.OnConnect()' 'e.OnCursorPos()' 'The terminal is in'; do
  grep -qF "$want" <<<"$out" || fail "missing: $want"
done
size=$(python3 tests/support/png.py size "$ORV_COM_OUT/comhost-emulator.png") || fail "no picture of the terminal"
width=${size%x*}
height=${size#*x}
[ "$width" -ge 640 ] && [ "$height" -ge 400 ] || fail "the picture is $size"
echo "picture $size"
