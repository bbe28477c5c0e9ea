#!/usr/bin/env bash
# ohioscreen against the demo hosts: a 3270 session from a connection string and a 5250 session
# from a profile file in the current folder, both signed on.
#   ohioscreen_test.sh OHIOSCREEN SOURCE_DIR
set -euo pipefail
ohioscreen=$1
source_dir=$2
source "$source_dir/examples/demo_host.sh"
trap stop_demo EXIT
start_demo 3270
out=$("$ohioscreen" --timeout 10000 --wait "User ID" --user joe --password demo "127.0.0.1;TYPE=3270;PORT=$port")
echo "$out"
grep -q '^OHIO 1.00, Arkwell Software Inc. Orvane Zendal: Session 1, type 0' <<<"$out" || { echo "no header" >&2; exit 1; }
grep -q 'User ID' <<<"$out" || { echo "no sign-on screen" >&2; exit 1; }
grep -q 'Signed on as JOE' <<<"$out" || { echo "not signed on" >&2; exit 1; }
grep -Eq '^FindString "Signed on": row [0-9]+, column [0-9]+$' <<<"$out" || { echo "no FindString result" >&2; exit 1; }
grep -q '^OIA: owner ' <<<"$out" || { echo "no OIA" >&2; exit 1; }
stop_demo

start_demo 5250
work=$(mktemp -d)
trap 'stop_demo; rm -rf "$work"' EXIT
printf '<?xml version="1.0" encoding="ISO-8859-1"?>\r\n<Connection Name="demo" Type="5250">\r\n  <Host Address="127.0.0.1" Port="%s" />\r\n</Connection>\r\n' "$port" >"$work/demo.xml"
out=$(cd "$work" && "$ohioscreen" --timeout 10000 --wait "User ID" --user eve --password demo --find 'Main Menu' demo.xml)
echo "$out"
grep -q 'type 1$' <<<"$out" || { echo "not a 5250 session" >&2; exit 1; }
grep -q 'Signed on as EVE' <<<"$out" || { echo "not signed on" >&2; exit 1; }
grep -Eq '^FindString "Main Menu": row 1, column [0-9]+$' <<<"$out" || { echo "no FindString result" >&2; exit 1; }

# A resource that names no session type is refused.
if "$ohioscreen" --timeout 2000 "127.0.0.1;PORT=$port" 2>"$work/err"; then
    echo "a bad resource was accepted" >&2; exit 1
fi
grep -q 'Error in Configuration Resource.' "$work/err" || { cat "$work/err" >&2; exit 1; }
