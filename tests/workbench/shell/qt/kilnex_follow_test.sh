#!/usr/bin/env bash
# kilnex following hostscreen's trace server from outside: hostscreen signs on to the demo
# 3270 host with its trace written to a folder and served on a port; kilnex --follow, its
# picker answered by --session "", is hostscreen's first client: the list is empty until the
# session starts, so kilnex asks again until it is listed, then saves the followed records,
# whose screens tracedump shows (hostscreen keeps no trace file once it serves them). Without
# --session the picker ends the run with a line instead of waiting. A trace connection not
# stored, and one whose server is gone, fail on standard error.
#   kilnex_follow_test.sh KILNEX HOSTSCREEN TRACEDUMP SOURCE_DIR
set -euo pipefail
kilnex=$1
hostscreen=$2
tracedump=$3
source_dir=$4
source "$source_dir/examples/demo_host.sh"
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; stop_demo; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$work/stores"
fail() { echo "$*" >&2; exit 1; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
traces_xml() {
    printf '%s\r\n' '<?xml version="1.0" encoding="ISO-8859-1"?>' '<ORVANE>' '  <Connections>' \
        "    <Connection Name=\"Demo trace\" Type=\"TRACE\"><Host Address=\"127.0.0.1\" Port=\"$1\" /></Connection>" \
        '  </Connections>' '</ORVANE>' >"$work/stores/Traces.xml"
}

# serve_trace: hostscreen signs on with its trace served on a free port, stored as "Demo trace";
# sets hostscreen_pid once the port listens, without a connection that would count as a client.
serve_trace() {
    local trace_port
    trace_port=$(free_port)
    traces_xml "$trace_port"
    "$hostscreen" --timeout 30000 --trace-port "$trace_port" --keys 'joe{TAB}demo{ENTER}' \
        "127.0.0.1:$port" >/dev/null &
    hostscreen_pid=$!
    pids+=("$hostscreen_pid")
    for _ in $(seq 100); do
        ss -ltnH "sport = :$trace_port" | grep -q . && break
        sleep 0.1
    done
}

start_demo 3270
serve_trace
QT_QPA_PLATFORM=offscreen timeout 90 "$kilnex" --profiles "$work/stores" --follow "Demo trace" --session "" \
    --save-trace "$work/followed.hst" --screenshot "$work/followed.png" || fail "following the trace failed"
wait "$hostscreen_pid" || fail "hostscreen failed"
"$tracedump" "$work/followed.hst" >"$work/followed.txt"
for text in 'Sign On' 'Signed on as JOE'; do
    grep -q "$text" "$work/followed.txt" || fail "the followed trace holds no screen with $text"
done
[ -s "$work/followed.png" ] || fail "no picture"

# Without --session nobody is there to pick a session: the picker is a line, and the run ends
# with status 1 instead of waiting.
serve_trace
status=0
QT_QPA_PLATFORM=offscreen timeout 60 "$kilnex" --profiles "$work/stores" --follow "Demo trace" --screenshot "$work/x.png" \
    2>"$work/err" || status=$?
[ "$status" = 1 ] && grep -q "the trace connection Demo trace lists sessions to choose from" "$work/err" ||
    fail "the session picker without --session: status $status, $(cat "$work/err")"
kill "$hostscreen_pid" 2>/dev/null || true
wait "$hostscreen_pid" 2>/dev/null || true

status=0
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --follow "Nowhere" --screenshot "$work/x.png" 2>"$work/err" || status=$?
[ "$status" = 1 ] && grep -q 'no trace connection named Nowhere' "$work/err" || fail "an unknown trace connection was not reported"
traces_xml "$(free_port)"
status=0
QT_QPA_PLATFORM=offscreen timeout 60 "$kilnex" --profiles "$work/stores" --follow "Demo trace" --screenshot "$work/x.png" \
    2>"$work/err" || status=$?
[ "$status" = 1 ] && grep -q "Connection with 'Demo trace' failed." "$work/err" || fail "a failed connect was not reported"
echo "follow ok"
