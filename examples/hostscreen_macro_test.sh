#!/usr/bin/env bash
# hostscreen --record-macro and --play-macro against the demo host of each kind: the sign-on
# and the menu choice recorded on one connection play back on a new one and reach the same
# customer list; the stored macro never holds the password in clear.
#   hostscreen_macro_test.sh HOSTSCREEN SOURCE_DIR
set -euo pipefail
hostscreen=$1
source_dir=$2
source "$source_dir/examples/demo_host.sh"
work=$(mktemp -d)
trap 'stop_demo; rm -rf "$work"' EXIT
for kind in 3270 5250; do
  start_demo "$kind"
  macro="$work/signon-$kind.orm"
  "$hostscreen" --type "$kind" --timeout 10000 --record-macro "$macro" \
    --keys 'joe{TAB}demo{ENTER}' --keys '1{ENTER}' "127.0.0.1:$port" >/dev/null
  [ -s "$macro" ] || { echo "$kind: no macro stored" >&2; exit 1; }
  if grep -qa 'demo' "$macro"; then echo "$kind: the password is stored in clear" >&2; exit 1; fi
  grep -qa 'orv1:' "$macro" || { echo "$kind: no protected text in the macro" >&2; exit 1; }
  out=$("$hostscreen" --type "$kind" --timeout 10000 --play-macro "$macro" "127.0.0.1:$port")
  last=$(awk 'BEGIN{RS=""} {block=$0} END{print block}' <<<"$out")
  grep -q 'Customer Records' <<<"$last" || { echo "$kind: the macro did not reach the customer list" >&2; echo "$out"; exit 1; }
  if "$hostscreen" --type "$kind" --timeout 10000 --play-macro "$work/missing.orm" "127.0.0.1:$port" >/dev/null 2>&1; then
    echo "$kind: a missing macro file played" >&2
    exit 1
  fi
  stop_demo
done
echo "macro recorded and played on both kinds"
