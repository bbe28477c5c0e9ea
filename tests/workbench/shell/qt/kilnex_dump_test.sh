#!/usr/bin/env bash
# kilnex's dump viewer from outside: hostscreen signs on to the demo 3270 host through a
# profile with Dump="True" (with TN3270E and without); kilnex /DUMP --dump --replay replays the
# dump's DATA STREAM RECEIVED entries into its unconnected terminal, and the picture shows the
# host's sign-on screen as a connected kilnex shows it: every colour the host's screen adds to
# an empty terminal has the same pixel count in the terminal's rows of both (every connection names its terminal
# DEMOLU, which the screen shows). A --replay past the list and a missing file fail on standard
# error. On an X server a window titled "Auditing Telnet's dump files." opens.
#   kilnex_dump_test.sh KILNEX HOSTSCREEN SOURCE_DIR
set -euo pipefail
kilnex=$1
hostscreen=$2
source_dir=$3
source "$source_dir/examples/demo_host.sh"
source "$source_dir/tests/support/x_window.sh"
work=$(mktemp -d)
trap 'stop_demo; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$work/stores"
# Only the terminal's rows: the trace panels beside it fill with a live session's events.
colours() { python3 "$source_dir/tests/support/png.py" terminal-colours "$1"; }
window_colours() { python3 "$source_dir/tests/support/png.py" colours "$1"; }
fail() { echo "$*" >&2; exit 1; }

start_demo 3270
printf '%s\r\n' '<?xml version="1.0" encoding="ISO-8859-1"?>' '<ORVANE>' '  <Connections MRUName="Demo">' \
    "    <Connection Name=\"Demo\" Type=\"3270\"><Host Address=\"127.0.0.1\" Port=\"$port\" /><Display DeviceName=\"DEMOLU\" /></Connection>" \
    '  </Connections>' '</ORVANE>' >"$work/stores/Connections.xml"
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --connect Demo --screenshot "$work/live.png"
QT_QPA_PLATFORM=offscreen "$kilnex" /DUMP --profiles "$work/stores" --screenshot "$work/empty.png"
colours "$work/live.png" >"$work/live.txt"
window_colours "$work/empty.png" >"$work/empty.txt"
# The colours of the host's screen: in the live terminal, nowhere in the empty window (the
# cursor's white is the window's too, and it shows only while the terminal has the focus).
join -v1 "$work/live.txt" "$work/empty.txt" >"$work/screen.txt"
[ -s "$work/screen.txt" ] || fail "the live sign-on adds no colour to the empty terminal"

for extended in True False; do
    recorded=$work/recorded-$extended
    mkdir -p "$recorded"
    printf '%s\r\n' '<?xml version="1.0" encoding="ISO-8859-1"?>' '<ORVANE>' '  <Connections>' \
        "    <Connection Name=\"Demo\" Type=\"3270\"><Host Address=\"127.0.0.1\" Port=\"$port\" Dump=\"True\" Extended=\"$extended\" /><Display Terminal=\"IBM-3278-2-E\" DeviceName=\"DEMOLU\" /></Connection>" \
        '  </Connections>' '</ORVANE>' >"$recorded/profiles.xml"
    (cd "$recorded" && "$hostscreen" --timeout 10000 --profile profiles.xml Demo >/dev/null)
    dump=$(ls "$recorded"/*.DAT)
    # The numbers of the listed entries (title with RECEIVED) that are DATA STREAM RECEIVED.
    replays=()
    n=0
    while IFS= read -r title; do
        case $title in *RECEIVED*) n=$((n + 1)); [[ $title == *"DATA STREAM RECEIVED"* ]] && replays+=(--replay "$n") ;; esac
    done < <(awk '/^==========/{r++} r%4==1 && !/^====/{print substr($0, 24)}' "$dump")
    [ ${#replays[@]} -gt 0 ] || fail "no DATA STREAM RECEIVED entry in $dump"
    QT_QPA_PLATFORM=offscreen "$kilnex" /DUMP --profiles "$work/stores" --dump "$dump" "${replays[@]}" \
        --screenshot "$work/replay.png" || fail "the replay of $dump failed"
    colours "$work/replay.png" >"$work/replay.txt"
    while read -r colour count; do
        grep -q "^$colour $count\$" "$work/replay.txt" ||
            fail "TN3270E $extended: colour $colour: $count pixels live, $(grep "^$colour " "$work/replay.txt" || echo none) replayed"
    done <"$work/screen.txt"
done

# A relative --profiles folder is the current folder's: the 3270 connection used last is found.
(cd "$work" && QT_QPA_PLATFORM=offscreen "$kilnex" /DUMP --profiles stores --dump "$dump" "${replays[@]}" \
    --screenshot "$work/relative.png") || fail "the replay with a relative --profiles failed"
colours "$work/relative.png" >"$work/relative.txt"
cmp -s "$work/replay.txt" "$work/relative.txt" || fail "a relative --profiles folder was not the current folder's"

status=0
QT_QPA_PLATFORM=offscreen "$kilnex" /DUMP --profiles "$work/stores" --dump "$dump" --replay 99 \
    --screenshot "$work/x.png" 2>"$work/err" || status=$?
[ "$status" = 1 ] && grep -q 'no dump 99' "$work/err" || fail "a replay past the list was not reported"
status=0
QT_QPA_PLATFORM=offscreen "$kilnex" /DUMP --profiles "$work/stores" --dump "$work/missing.dat" \
    --screenshot "$work/x.png" 2>"$work/err" || status=$?
[ "$status" = 1 ] && grep -q 'missing.dat' "$work/err" || fail "a missing dump file was not reported"

x_window_opens "Auditing Telnet's dump files." "$kilnex" /DUMP --profiles "$work/stores" --dump "$dump" || exit 1
