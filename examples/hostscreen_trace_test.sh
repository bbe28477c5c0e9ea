#!/usr/bin/env bash
# hostscreen traced against the demo 3270 host: one trace file that tracedump reads, the
# password as asterisks in the input record; then the same sign-on followed live through
# the trace server by the Python client.
#   hostscreen_trace_test.sh HOSTSCREEN TRACEDUMP SOURCE_DIR
set -euo pipefail
hostscreen=$1
tracedump=$2
source_dir=$3
source "$source_dir/examples/demo_host.sh"
dir=$(mktemp -d)
cleanup() { stop_demo; rm -rf "$dir"; }
trap cleanup EXIT
start_demo 3270

"$hostscreen" --timeout 10000 --trace "$dir" --keys 'joe{TAB}demo{ENTER}' "127.0.0.1:$port" >/dev/null
files=("$dir"/*.hst)
[ ${#files[@]} -eq 1 ] || { echo "expected one trace file, got ${#files[@]}" >&2; exit 1; }
[ "$(stat -c %a "${files[0]}")" = 600 ] || { echo "the trace file is readable by others" >&2; exit 1; }
out=$("$tracedump" "${files[0]}")
echo "$out"
grep -q ' Host 127.0.0.1$' <<<"$out" || { echo "no host record" >&2; exit 1; }
grep -q ' Event OnConnect$' <<<"$out" || { echo "no connect record" >&2; exit 1; }
grep -q ' Aid ENTER$' <<<"$out" || { echo "no AID record" >&2; exit 1; }
grep -q ' Event OnDisconnect$' <<<"$out" || { echo "no disconnect record" >&2; exit 1; }
# The input record's rows: the user and the masked password.
input=$(sed -n '/ Input (/,/^[0-9]/p' <<<"$out")
grep -q 'joe' <<<"$input" || { echo "no user in the input record" >&2; exit 1; }
grep -q '\*\*\*\*' <<<"$input" || { echo "no masked password in the input record" >&2; exit 1; }
if grep -q 'demo' <<<"$input"; then echo "the password is in the input record" >&2; exit 1; fi

trace_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$source_dir/tests/support/traceclient.py" --port "$trace_port" --retry 40 --first --show >"$dir/live" &
client=$!
# hostscreen waits up to its time-out for the client, whose Python start can be slow on a
# loaded machine.
"$hostscreen" --timeout 30000 --trace "$dir" --trace-port "$trace_port" \
  --keys 'joe{TAB}demo{ENTER}' "127.0.0.1:$port" >/dev/null
wait "$client"
cat "$dir/live"
# The list is text: a line for the traced session, started today (or yesterday, just before
# midnight), running or ended by the time the client asks.
day="($(date +%F)|$(date -d yesterday +%F)) [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}"
grep -qE "^  [^,]+, started $day, (running|ended $day)$" "$dir/live" ||
  { echo "the client showed no listed trace" >&2; exit 1; }
grep -q ' Event OnConnect$' "$dir/live" || { echo "the client saw no connect record" >&2; exit 1; }
grep -q ' Event OnDisconnect$' "$dir/live" || { echo "the client saw no disconnect record" >&2; exit 1; }
tail -n 1 "$dir/live" | grep -q '^CLOSED$' || { echo "the server did not close after the last record" >&2; exit 1; }
