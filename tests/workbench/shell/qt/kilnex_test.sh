#!/usr/bin/env bash
# kilnex from outside against the demo 3270 host: a stored connection connected and signed on
# by --keys into a picture that differs from the sign-on screen's; a script run by --script --run
# that types a computed answer, and a failing one on standard error; an unknown --connect name on
# standard error; no display at all: kilnex.png and its message; under xvfb-run a window titled
# "Orvane Kilnex 3.5". Settings go to a scratch configuration folder.
set -euo pipefail
kilnex=$1
source_dir=$2
source "$source_dir/examples/demo_host.sh"
work=$(mktemp -d)
trap 'stop_demo; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
# The live terminal's trace files go to the temporary folder.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
png() { python3 "$source_dir/tests/support/png.py" "$@"; }

start_demo 3270
mkdir -p "$work/stores"
printf '%s\r\n' '<?xml version="1.0" encoding="ISO-8859-1"?>' '<ORVANE>' '  <Connections>' \
    "    <Connection Name=\"Demo\" Type=\"3270\"><Host Address=\"127.0.0.1\" Port=\"$port\" /></Connection>" \
    '  </Connections>' '</ORVANE>' >"$work/stores/Connections.xml"

QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --connect demo --screenshot "$work/signon.png"
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --connect Demo --keys 'joe{TAB}demo{ENTER}' \
    --screenshot "$work/menu.png"
[ "$(png size "$work/menu.png")" = "$(png size "$work/signon.png")" ] || { echo "pictures of two sizes" >&2; exit 1; }
cmp -s "$work/signon.png" "$work/menu.png" && { echo "the typed keys changed nothing in the picture" >&2; exit 1; }
grep -q 'MRUName="Demo"' "$work/stores/Connections.xml" || { echo "the last used connection was not kept" >&2; exit 1; }
[ -d "$work/config/orvane" ] || { echo "no settings in the configuration folder" >&2; exit 1; }
[ -z "$(ls "$work" | grep -v -e stores -e config -e tmp -e '\.png$')" ] || { echo "files beside the stores" >&2; exit 1; }

# --script --run: a number read from the menu, computed on and typed; the host's answer echoes it.
cat >"$work/compute.vbs" <<'VBS'
Option Explicit
Dim n, row, i
If Not OrvSync.WaitFor("Sign On", 10000) Then Err.Raise 5, "compute", "no sign-on screen"
OrvSync.SendKeys "joe{TAB}demo{ENTER}"
If Not OrvSync.WaitFor("Main Menu", 10000) Then Err.Raise 5, "compute", "no menu"
For i = 1 To 24
    row = Telnet.ScreenRow(i)
    If InStr(row, ". Sign off") > 0 Then n = CInt(Mid(row, InStr(row, ". Sign off") - 1, 1))
Next
Telnet.SendKeys CStr(7 * n + 3) & "{ENTER}"
If Not OrvSync.WaitFor("Option 17 is not valid.", 10000) Then Err.Raise 5, "compute", "the host did not get 17"
VBS
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --connect Demo --script "$work/compute.vbs" --run \
    --view Live --screenshot "$work/computed.png" || { echo "the script run failed" >&2; exit 1; }
cmp -s "$work/menu.png" "$work/computed.png" && { echo "the script's answer is not in the picture" >&2; exit 1; }
status=0
printf 'Telnet.SendKeys Nothing.Here\n' >"$work/bad.vbs"
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --connect Demo --script "$work/bad.vbs" --run \
    --screenshot "$work/x.png" 2>"$work/err" || status=$?
[ "$status" = 1 ] && grep -q 'Script Error' "$work/err" || { echo "a failing script was not reported" >&2; exit 1; }

status=0
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --connect Nowhere --screenshot "$work/x.png" \
    2>"$work/err" || status=$?
[ "$status" = 1 ] && grep -q 'Nowhere' "$work/err" || { echo "an unknown connection was not reported" >&2; exit 1; }
status=0
"$kilnex" --bogus 2>/dev/null || status=$?
[ "$status" = 2 ] || { echo "an unknown option ended with $status, not 2" >&2; exit 1; }

out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$kilnex" --profiles "$work/stores")
[ "$out" = "No display available: writing the workbench to kilnex.png" ] || { echo "unexpected output: $out" >&2; exit 1; }
[ -s "$work/kilnex.png" ] || { echo "no picture without a display" >&2; exit 1; }

# A person's window: its title, as the X server has it (on the X display, not offscreen).
xvfb-run -a bash -c '
    env -u QT_QPA_PLATFORM "$1" --profiles "$2" & pid=$!
    for _ in $(seq 300); do
        xwininfo -root -tree 2>/dev/null | grep -q "\"Orvane Kilnex 3.5\"" && { kill "$pid"; wait "$pid" || true; exit 0; }
        sleep 0.1
    done
    kill "$pid"; exit 1' _ "$kilnex" "$work/stores" || { echo "no window titled Orvane Kilnex 3.5" >&2; exit 1; }
