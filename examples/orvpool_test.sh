#!/usr/bin/env bash
# orvpool against the 5250 demo host, with the library registered into a registry of its own:
# the sign-on through NEW-ENVIRON reaches the menu, and the pool gives the released session back.
#   orvpool_test.sh ORVPOOL ORVCOM LIBORVLIB SOURCE_DIR
set -euo pipefail
orvpool=$1
orvcom=$2
library=$3
source_dir=$4
source "$source_dir/examples/demo_host.sh"
work=$(mktemp -d)
trap 'stop_demo; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$orvcom" --registry "$work/registry" register "$library"
start_demo 5250
out=$("$orvpool" --registry "$work/registry" 127.0.0.1 "$port" joe demo)
echo "$out"
grep -q 'Main Menu' <<<"$out" || fail "the menu was not reached"
grep -q 'Signed on as JOE' <<<"$out" || fail "not signed on as JOE"
grep -Eq '^Signed on through NEW-ENVIRON \(seed [0-9A-F]{16}\):$' <<<"$out" || fail "no seed"
grep -qx 'Acquired: acquired 1, released 0, count 1' <<<"$out" || fail "counts after Acquire"
grep -qx 'Released: acquired 0, released 1, count 1' <<<"$out" || fail "counts after Release"
grep -qx 'Acquired again: acquired 1, released 0, count 1' <<<"$out" || fail "counts after the second Acquire"
grep -qx 'The same session: yes' <<<"$out" || fail "the pool made a new session"

# Wrong arguments are a usage error.
if "$orvpool" 127.0.0.1 2>/dev/null; then fail "a usage error ended with status 0"; fi
