#!/usr/bin/env bash
# Every program that installs forms, hooks or session kinds runs to its own end, each way it
# ends: the printer dialog of printfile --edit-layout closed by Escape, by Cancel and by Ok
# (which saves), printfile and hostprint printing through Qt into a PDF, hostterm, kilnex and
# comhost offscreen with a picture and on an X server closed as a person closes them, hostterm
# started bare with its connection dialog cancelled. Each ends with its own status, never a
# signal, and says nothing of a sanitizer on standard error.
#   exit_paths_test.sh SOURCE_DIR PRINTFILE HOSTPRINT HOSTTERM KILNEX COMHOST ORVCOM LIBRARY
set -uo pipefail
source_dir=$1
printfile=$2
hostprint=$3
hostterm=$4
kilnex=$5
comhost=$6
orvcom=$7
library=$8
source "$source_dir/examples/demo_host.sh"
source "$source_dir/tests/support/x_window.sh"
end_children_with_script
work=$(mktemp -d)
scratch+=("$work")
export XDG_CONFIG_HOME=$work/config TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$work/pdf" "$work/stores"
failures=0

# check NAME EXPECTED STATUS ERRFILE: one run's end.
check() {
    local name=$1 expected=$2 status=$3 errors=$4
    if [ "$status" != "$expected" ]; then
        echo "FAIL $name: status $status, not $expected" >&2
        sed 's/^/    /' "$errors" >&2
        failures=$((failures + 1))
    elif grep -Eq 'Sanitizer|runtime error:' "$errors"; then
        echo "FAIL $name: a sanitizer spoke" >&2
        sed 's/^/    /' "$errors" >&2
        failures=$((failures + 1))
    else
        echo "ok   $name: status $status"
    fi
}

# run NAME EXPECTED PROGRAM [ARG...]: offscreen, to its end.
run() {
    local name=$1 expected=$2 status=0
    shift 2
    QT_QPA_PLATFORM=offscreen timeout 120 "$@" >"$work/out" 2>"$work/err" || status=$?
    check "$name" "$expected" "$status" "$work/err"
}

# on_x NAME EXPECTED TITLE KEY... -- PROGRAM [ARG...]: on the X server, ended by the keys.
on_x() {
    local name=$1 expected=$2 status=0
    shift 2
    LSAN_OPTIONS=suppressions=$source_dir/tests/support/lsan-desktop.supp x_keys_end "$@" >"$work/out" 2>"$work/err" ||
        status=$?
    check "$name" "$expected" "$status" "$work/err"
}

start_demo 3270
printf '%s\r\n' '<?xml version="1.0" encoding="ISO-8859-1"?>' '<ORVANE>' '  <Connections>' \
    "    <Connection Name=\"Demo\" Type=\"3270\"><Host Address=\"127.0.0.1\" Port=\"$port\" /></Connection>" \
    '  </Connections>' '</ORVANE>' >"$work/stores/Connections.xml"
printf 'A line to print\r\n' >"$work/page.txt"
"$orvcom" --registry "$work/registry" register "$library" >/dev/null

run "printfile --folder" 0 "$printfile" --folder "$work/pdf" "$work/page.txt"
run "hostterm --screenshot" 0 "$hostterm" "127.0.0.1:$port" --screenshot "$work/hostterm.png"
run "kilnex --screenshot" 0 "$kilnex" --profiles "$work/stores" --connect Demo --screenshot "$work/kilnex.png"
run "comhost --screenshot" 0 "$comhost" --registry "$work/registry" --screenshot "$work/comhost.png" \
    'c:=OrvLib.ORV3270X'
stop_demo

x_server_start || exit 1
layout=$work/layout.xml
on_x "printfile --edit-layout, Escape" 1 "Printer Parameters" Escape -- "$printfile" --edit-layout "$layout"
on_x "printfile --edit-layout, Cancel" 1 "Printer Parameters" Alt_L+c -- "$printfile" --edit-layout "$layout"
[ ! -e "$layout" ] || { echo "FAIL: a cancelled dialog wrote $layout" >&2; failures=$((failures + 1)); }
on_x "printfile --edit-layout, Ok" 0 "Printer Parameters" Alt_L+o -- "$printfile" --edit-layout "$layout"
grep -q '<PrinterLayout' "$layout" 2>/dev/null || { echo "FAIL: Ok saved no layout" >&2; failures=$((failures + 1)); }
start_demo 3270
on_x "hostterm closed" 0 "hostterm" close -- "$hostterm" "127.0.0.1:$port"
on_x "hostterm started bare, its connection dialog cancelled" 0 "Connection Setting" Escape -- "$hostterm"
on_x "kilnex, File > Exit" 0 "Orvane Kilnex 3.5" Alt_L+x -- "$kilnex" --profiles "$work/stores"
on_x "comhost closed" 0 comhost close -- "$comhost" --registry "$work/registry" 'c:=OrvLib.ORV3270X'
x_server_stop
stop_demo

# The demo printer: a job printed through Qt into a PDF, then the end.
start_demo 3287
run "hostprint --folder" 0 "$hostprint" --folder "$work/pdf" --jobs 1 --timeout 30000 "127.0.0.1:$port"
stop_demo

[ "$failures" = 0 ] || { echo "$failures runs did not end as they should" >&2; exit 1; }
