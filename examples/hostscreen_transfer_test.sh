#!/usr/bin/env bash
# hostscreen moves files with IND$FILE through the demo 3270 host: a text file and a binary
# file come back unchanged, and a missing host file ends with the host's message.
#   hostscreen_transfer_test.sh HOSTSCREEN SOURCE_DIR
set -euo pipefail
hostscreen=$1
source_dir=$2
source "$source_dir/examples/demo_host.sh"
work=$(mktemp -d)
trap 'stop_demo; rm -rf "$work"' EXIT
start_demo 3270
signon='joe{TAB}demo{ENTER}'
printf 'first line\r\nsecond line\r\n' >"$work/text.txt"
printf '\x00\xff\xfe\r\n\x1a' >"$work/binary.dat"

out=$("$hostscreen" --timeout 10000 --keys "$signon" --host tso --send "$work/text.txt" TEXT.DATA \
      --receive TEXT.DATA "$work/text.back" "127.0.0.1:$port")
echo "$out"
grep -q 'Sent 25 bytes to TEXT.DATA' <<<"$out" || { echo "no send report" >&2; exit 1; }
grep -q 'Received 25 bytes from TEXT.DATA' <<<"$out" || { echo "no receive report" >&2; exit 1; }
grep -q 'File transfer complete.' <<<"$out" || { echo "no message of the host" >&2; exit 1; }
cmp "$work/text.txt" "$work/text.back"

"$hostscreen" --timeout 10000 --keys "$signon" --binary --send "$work/binary.dat" BIN.DATA \
    --receive BIN.DATA "$work/binary.back" "127.0.0.1:$port" >/dev/null
cmp "$work/binary.dat" "$work/binary.back"

if "$hostscreen" --timeout 10000 --keys "$signon" --receive NONE.DATA "$work/none" "127.0.0.1:$port" \
       >/dev/null 2>"$work/error"; then
    echo "a missing host file did not fail" >&2
    exit 1
fi
cat "$work/error"
grep -q 'TRANS14 Host file NONE.DATA not found' "$work/error" || { echo "no host message" >&2; exit 1; }
[ ! -e "$work/none" ] || { echo "a failed receive left a file" >&2; exit 1; }
