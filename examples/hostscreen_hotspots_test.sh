#!/usr/bin/env bash
# hostscreen --hotspots with the sample set against the demo 3270 host: the menu's field lines
# show the hotspot fields with their style and key string, and pressing "Customer records"
# opens the customer list.
#   hostscreen_hotspots_test.sh HOSTSCREEN SOURCE_DIR
set -euo pipefail
hostscreen=$1
source_dir=$2
source "$source_dir/examples/demo_host.sh"
trap stop_demo EXIT
start_demo 3270
out=$("$hostscreen" --fields --timeout 10000 --hotspots "$source_dir/resources/demo/hotspots.xml" \
  --keys 'joe{TAB}demo{ENTER}' --press 'Customer records' "127.0.0.1:$port")
echo "$out"
grep -qE '^5 [0-9]+ 16 [0-9A-F]{2} Customer records  \[Link: 1\{ENTER\}\]$' <<<"$out" ||
  { echo "no Customer records hotspot field" >&2; exit 1; }
grep -qE ' F3=Sign off  \[Button: \{PF3\}\]$' <<<"$out" || { echo "no F3 button" >&2; exit 1; }
grep -q 'Customer Records' <<<"$out" || { echo "the press did not open the customer list" >&2; exit 1; }
if "$hostscreen" --timeout 10000 --hotspots "$source_dir/resources/demo/hotspots.xml" --press 'Nowhere' \
  "127.0.0.1:$port" >/dev/null 2>&1; then
  echo "pressing a missing hotspot succeeded" >&2
  exit 1
fi
