#!/usr/bin/env bash
# hostscreen playing the demo model: sign-on, the menu, the customer records and their next page,
# back to the sign-on and the menu its timed action shows.
#   hostscreen_model_test.sh HOSTSCREEN SOURCE_DIR
set -euo pipefail
hostscreen=$1
source_dir=$2
out=$("$hostscreen" --type virtual --timeout 10000 --keys 'joe@Tdemo@E' --keys '1@E' --keys '@8' \
    --keys '@3' --keys '@3' --keys '' \
    "$source_dir/resources/demo/models/demo.hsv")
echo "$out"
screens=$(awk 'BEGIN { n = 1 } /^$/ { n++ } END { print n }' <<<"$out")
[ "$screens" -eq 7 ] || { echo "7 screens expected, $screens shown" >&2; exit 1; }
grep -q 'Sign On' <<<"$out" || { echo "no sign-on screen" >&2; exit 1; }
grep -q 'Main Menu' <<<"$out" || { echo "no menu after signing on" >&2; exit 1; }
grep -q 'Customer' <<<"$out" || { echo "no customer records" >&2; exit 1; }
# PF3 twice signs off; the sign-on's timed action shows the menu without a key.
last=$(awk 'BEGIN { RS = "" } { screen = $0 } END { print screen }' <<<"$out")
grep -q 'Main Menu' <<<"$last" || { echo "the timed action did not show the menu" >&2; exit 1; }
# No model file: the start fails with the load error.
if err=$("$hostscreen" --type virtual --timeout 5000 "$source_dir/examples/hostscreen_model_test.sh" 2>&1); then
    echo "a file that is no model connected" >&2; exit 1
fi
grep -q "Can't load template file" <<<"$err" || { echo "no load error: $err" >&2; exit 1; }
