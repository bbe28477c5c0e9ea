#!/usr/bin/env bash
# comhost against the component library, registered into a registry of its own: the window's
# picture with no display at all (comhost.png, and it says so) and with --screenshot (kept in
# the build folder), the 3270 control's about box, design mode reaching the control (and a
# trace control, which then writes nothing), and its property frame grabbed.
#   comhost_test.sh COMHOST ORVCOM LIBRARY BINARY_DIR
set -euo pipefail
comhost=$1
orvcom=$2
library=$3
binary_dir=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
registry=$work/registry
fail() { echo "FAIL: $*" >&2; exit 1; }

"$orvcom" --registry "$registry" register "$library"

# Width and height of a PNG, refused when it is none.
png_size() { python3 "$(dirname "$0")/../tests/support/png.py" size "$1"; }
plausible_png() {
    local width height
    [ -f "$1" ] || fail "no picture at $1"
    IFS=x read -r width height <<<"$(png_size "$1")"
    [ "$width" -ge 200 ] && [ "$height" -ge 150 ] || fail "$1 is ${width}x$height, too small for a window"
    [ "$(stat -c %s "$1")" -ge 1000 ] || fail "$1 is too small to hold a window"
}
host() { "$comhost" --registry "$registry" "$@"; }

# No display at all: offscreen, the picture in comhost.png of the current folder.
out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$comhost" --registry "$registry" \
        'c:=OrvLib.ORV3270X' 'c.Host="127.0.0.1"' 'c.Host')
echo "$out"
grep -qx 'No display available: writing the picture to comhost.png' <<<"$out" || fail "no word of the picture"
grep -qx '127.0.0.1' <<<"$out" || fail "the steps did not print"
plausible_png "$work/comhost.png"

picture=$binary_dir/comhost-window.png
rm -f "$picture"
QT_QPA_PLATFORM=offscreen host --screenshot "$picture" 'c:=OrvLib.ORV3270X' 's:=OrvLib.OrvXSync'
plausible_png "$picture"

# The about box of a 3270 control, printed as comhost closes it: its product line first.
out=$(QT_QPA_PLATFORM=offscreen host --screenshot "$work/about.png" OrvLib.ORV3270X AboutBox)
echo "$out"
grep -q '^dialog .*: Orvane TN3270E ActiveX Control' <<<"$out" || fail "the about box did not show the product line"

# Design mode: the control holds a site whose UserMode reads False.
out=$(QT_QPA_PLATFORM=offscreen host --design --screenshot "$work/design.png" 'c:=OrvLib.ORV3270X')
echo "$out"
grep -qx 'c is being designed' <<<"$out" || fail "design mode did not reach the control"
out=$(QT_QPA_PLATFORM=offscreen host --screenshot "$work/run.png" 'c:=OrvLib.ORV3270X')
if grep -q 'being designed' <<<"$out"; then fail "design mode without --design"; fi
# A trace control being designed only remembers Active: it writes no file.
traces=$work/traces
mkdir -p "$traces"
out=$(QT_QPA_PLATFORM=offscreen host --design --screenshot "$work/trace.png" 't:=OrvLib.OrvXTrace' \
        "t.Directory=\"$traces\"" 't.Active=true' 't.Active' 't.Trace("designing")')
echo "$out"
grep -qx 'true' <<<"$out" || fail "the designed trace did not read Active back"
[ -z "$(ls -A "$traces")" ] || fail "a designed trace wrote a file"

# The property frame of a 3270 control, grabbed while open.
frame=$binary_dir/comhost-properties.png
rm -f "$frame"
QT_QPA_PLATFORM=offscreen host --properties c --screenshot "$frame" 'c:=OrvLib.ORV3270X'
plausible_png "$frame"
echo "comhost: all steps passed"
