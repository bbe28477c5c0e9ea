#!/usr/bin/env bash
# hostscreen against the demo 3270 host: the sign-on screen, then the menu after signing on.
#   hostscreen_demo_test.sh HOSTSCREEN SOURCE_DIR
set -euo pipefail
hostscreen=$1
source_dir=$2
python=/usr/bin/python3
[ -x "$python" ] || python=python3
coproc DEMO { exec "$python" "$source_dir/tests/support/fakehost.py" --demo 3270; }
demo_pid=$DEMO_PID
trap 'kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true' EXIT
word=
read -r -t 30 word port <&"${DEMO[0]}" || true
[ "$word" = PORT ] || { echo "the demo host did not start" >&2; exit 1; }
out=$("$hostscreen" --timeout 10000 --keys 'joe{TAB}demo{ENTER}' "127.0.0.1:$port")
echo "$out"
grep -q 'Sign On' <<<"$out" || { echo "no sign-on screen" >&2; exit 1; }
grep -q 'Main Menu' <<<"$out" || { echo "no menu after signing on" >&2; exit 1; }
grep -q 'Signed on as JOE' <<<"$out" || { echo "no sign-on message" >&2; exit 1; }
