#!/usr/bin/env bash
# hostscreen --fields against the demo 5250 host: the field lines carry each field's packed
# attribute byte, so the sign-on screen's input field reads C0 (shown, unprotected), its
# password field 80 (not shown) and its captions E0 (shown, protected).
#   hostscreen_fields_test.sh HOSTSCREEN SOURCE_DIR
set -euo pipefail
hostscreen=$1
source_dir=$2
source "$source_dir/examples/demo_host.sh"
trap stop_demo EXIT
start_demo 5250
out=$("$hostscreen" --type 5250 --fields --timeout 10000 "127.0.0.1:$port")
echo "$out"
grep -qx '7 41 10 C0 ' <<<"$out" || { echo "no user ID input field with C0" >&2; exit 1; }
grep -qx '8 41 10 80 ' <<<"$out" || { echo "no password field with 80" >&2; exit 1; }
grep -qx '1 37 44 E0 Sign On' <<<"$out" || { echo "no protected title field with E0" >&2; exit 1; }
