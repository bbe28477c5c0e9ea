#!/usr/bin/env bash
# hostscreen against the demo 3270 host: the sign-on screen, then the menu after signing on.
#   hostscreen_demo_test.sh HOSTSCREEN SOURCE_DIR
set -euo pipefail
hostscreen=$1
source_dir=$2
source "$source_dir/examples/demo_host.sh"
trap stop_demo EXIT
start_demo 3270
out=$("$hostscreen" --timeout 10000 --keys 'joe{TAB}demo{ENTER}' "127.0.0.1:$port")
echo "$out"
grep -q 'Sign On' <<<"$out" || { echo "no sign-on screen" >&2; exit 1; }
grep -q 'Main Menu' <<<"$out" || { echo "no menu after signing on" >&2; exit 1; }
grep -q 'Signed on as JOE' <<<"$out" || { echo "no sign-on message" >&2; exit 1; }
