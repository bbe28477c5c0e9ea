#!/usr/bin/env bash
# kilnex from outside against the demo 3270 host: a stored connection connected and signed on
# by --keys into a picture that differs from the sign-on screen's; an unknown --connect name on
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
