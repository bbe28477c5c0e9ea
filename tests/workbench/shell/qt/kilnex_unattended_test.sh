#!/usr/bin/env bash
# kilnex's command line from outside, and what a run with --screenshot (or without a display)
# does where a person would be asked: --help and wrong options; a box that would wait becomes a
# line on standard error and the run ends with status 1 (a script that does not open, a script's
# MsgBox); broken files named with their fault (a trace file that is none, a dump "file" that is
# a folder or holds no dump, a template folder that is not there or holds a broken template);
# the docked panels shown by --view; the dump viewer in the --dump picture, taken on an X server;
# and the file named when there is no display. Each run has 60 s: a wait ends the test there.
#   kilnex_unattended_test.sh KILNEX HOSTSCREEN SOURCE_DIR
set -uo pipefail
kilnex=$1
hostscreen=$2
source_dir=$3
source "$source_dir/examples/demo_host.sh"
source "$source_dir/tests/support/x_window.sh"
end_children_with_script
work=$(mktemp -d)
scratch+=("$work")
export XDG_CONFIG_HOME=$work/config TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$work/stores"
png() { python3 "$source_dir/tests/support/png.py" "$@"; }
failures=0
fail() {
    echo "FAIL $*" >&2
    failures=$((failures + 1))
}

# run EXPECTED SAYS ARG...: kilnex offscreen ends with status EXPECTED and a standard error line
# holding SAYS (nothing to look for when empty).
run() {
    local expected=$1 says=$2 status=0
    shift 2
    QT_QPA_PLATFORM=offscreen timeout 60 "$kilnex" --profiles "$work/stores" "$@" >"$work/out" 2>"$work/err" || status=$?
    if [ "$status" != "$expected" ]; then
        fail "kilnex $*: status $status, not $expected: $(cat "$work/err")"
    elif [ -n "$says" ] && ! grep -qF -- "$says" "$work/err"; then
        fail "kilnex $*: standard error lacks \"$says\": $(cat "$work/err")"
    else
        echo "ok   kilnex $*"
    fi
}

# --help on standard output with status 0, one line for each option.
status=0
"$kilnex" --help >"$work/help" 2>&1 || status=$?
[ "$status" = 0 ] && head -n 1 "$work/help" | grep -q '^usage: kilnex \[options\]' || fail "--help: status $status"
for option in /DUMP --profiles --connect --keys --script --run --view --screenshot --trace-file --save-trace \
    --save-screen --dump --replay --follow --session --templates --help; do
    grep -q "^  $option" "$work/help" || fail "--help lists no $option"
done
"$kilnex" -h | cmp -s - "$work/help" || fail "-h is not --help"
for wrong in "--bogus|unknown option '--bogus'" "--view|option '--view' needs a value" \
    "Demo|unexpected argument 'Demo'" "--run|--run needs --script"; do
    status=0
    err=$("$kilnex" ${wrong%%|*} 2>&1 >/dev/null) || status=$?
    [ "$status" = 2 ] && [ "$err" = "kilnex: ${wrong#*|} (see kilnex --help)" ] || fail "${wrong%%|*}: status $status, \"$err\""
done

start_demo 3270
printf '%s\r\n' '<?xml version="1.0" encoding="ISO-8859-1"?>' '<ORVANE>' '  <Connections>' \
    "    <Connection Name=\"Demo\" Type=\"3270\"><Host Address=\"127.0.0.1\" Port=\"$port\" /></Connection>" \
    '  </Connections>' '</ORVANE>' >"$work/stores/Connections.xml"

# Boxes nobody can answer.
run 1 "Cannot open file \"$work/missing.vbs\"" --script "$work/missing.vbs" --screenshot "$work/x.png"
printf 'MsgBox "Signed on, as asked"\n' >"$work/box.vbs"
run 1 "Signed on, as asked" --connect Demo --script "$work/box.vbs" --run --screenshot "$work/x.png"
# Options in any order, /DUMP among them.
run 0 "" --screenshot "$work/order.png" /dump --connect Demo --view XML
[ -s "$work/order.png" ] || fail "no picture with the options in another order"

# Broken files.
printf 'GARBAGE, and nothing else\n' >"$work/garbage"
mkdir -p "$work/folder.dat"
run 1 "cannot open $work/garbage: not a trace file" --trace-file "$work/garbage" --screenshot "$work/x.png"
run 1 "$work/folder.dat: Is a directory" /DUMP --dump "$work/folder.dat" --screenshot "$work/x.png"
run 1 "$work/garbage holds no dump of received data" /DUMP --dump "$work/garbage" --screenshot "$work/x.png"
run 1 "templates: $work/nowhere: no such folder" --connect Demo --templates "$work/nowhere" --screenshot "$work/x.png"
mkdir -p "$work/broken"
cp "$source_dir"/resources/demo/templates/*.xtp "$work/broken/"
sed -i '0,/top="[0-9]*"/s//top="abc"/' "$work/broken/Menu.xtp"
run 1 "templates: $work/broken/Menu.xtp: element \"area\" attribute \"top\": \"abc\"" --connect Demo \
    --templates "$work/broken" --screenshot "$work/x.png"

# The docked panels by their titles.
for panel in "Event List" "Event Tree" "Object Inspector"; do
    run 0 "" --connect Demo --view "$panel" --screenshot "$work/panel.png"
done
run 1 "no tab or panel named Nothing" --view Nothing --screenshot "$work/x.png"

# No display: the picture goes where the message says.
out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$kilnex" --profiles "$work/stores" \
    --screenshot "$work/named.png")
[ "$out" = "No display available: writing the workbench to $work/named.png" ] || fail "no display: \"$out\""
[ -s "$work/named.png" ] && [ ! -e "$work/kilnex.png" ] || fail "no display: the picture went elsewhere: $(ls "$work")"

# The --dump picture on an X server: the window, and the dump viewer below it.
mkdir -p "$work/recorded"
printf '%s\r\n' '<?xml version="1.0" encoding="ISO-8859-1"?>' '<ORVANE>' '  <Connections>' \
    "    <Connection Name=\"Demo\" Type=\"3270\"><Host Address=\"127.0.0.1\" Port=\"$port\" Dump=\"True\" /></Connection>" \
    '  </Connections>' '</ORVANE>' >"$work/recorded/profiles.xml"
(cd "$work/recorded" && timeout 60 "$hostscreen" --timeout 10000 --profile profiles.xml Demo >/dev/null)
dump=$(ls "$work"/recorded/*.DAT)
x_server_start || exit 1
on_x() {
    DISPLAY=$x_display LSAN_OPTIONS=suppressions=$source_dir/tests/support/lsan-desktop.supp timeout 60 \
        env -u QT_QPA_PLATFORM "$kilnex" --profiles "$work/stores" "$@"
}
on_x --screenshot "$work/plain.png" || fail "the plain picture on X"
on_x /DUMP --dump "$dump" --replay 1 --screenshot "$work/dump.png" || fail "the --dump picture on X"
x_server_stop
IFS=x read -r plain_width plain_height <<<"$(png size "$work/plain.png")"
IFS=x read -r dump_width dump_height <<<"$(png size "$work/dump.png")"
[ "$dump_width" = "$plain_width" ] && [ "$dump_height" -gt $((plain_height + 300)) ] ||
    fail "the --dump picture is ${dump_width}x$dump_height, the window alone ${plain_width}x$plain_height"
stop_demo

[ "$failures" = 0 ] || { echo "$failures checks failed" >&2; exit 1; }
