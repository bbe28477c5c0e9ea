#!/usr/bin/env bash
# hostscreen --type virtual beside peers. A model another writer made (tests/support/hsvtree.py
# play, turned into a model file by gsf createole): its first screen, ENTER to the screen the
# typed user field leads to or to the other one, a PF key without action showing the screen
# again, PF8, the timed action's screen after an empty --keys, and the group's PF3. Then the
# demo model played with the demo's keys beside s3270 (script mode) on the live demo host after
# the same keys: each screen's rows equal.
#   hostscreen_model_peers_test.sh HOSTSCREEN SOURCE_DIR
set -euo pipefail
hostscreen=$1
source_dir=$2
source "$source_dir/examples/demo_host.sh"
work=$(mktemp -d)
trap 'stop_demo; rm -rf "$work"' EXIT

# Row 1 of each screen hostscreen printed (screens are 24 lines, a blank line after each).
titles() { awk 'NR % 25 == 1 { gsub(/^ +| +$/, ""); printf "%s,", $0 }'; }

mkdir -p "$work/tree"
/usr/bin/python3 "$source_dir/tests/support/hsvtree.py" "$work/tree" play
(cd "$work/tree" && gsf createole "$work/play.hsv" THostApp.0) >/dev/null 2>&1 ||
  { echo "gsf createole failed (libgsf-bin)" >&2; exit 1; }
out=$("$hostscreen" --type virtual --timeout 10000 --keys 'x@E' --keys '@E' --keys 'demo@E' --keys '@5' \
  --keys '@8' --keys '' --keys '@3' "$work/play.hsv")
echo "$out"
got=$(titles <<<"$out")
want="SIGN ON,NOT AUTHORIZED,SIGN ON,MAIN MENU,MAIN MENU,REPORTS,MAIN MENU,SIGN ON,"
[ "$got" = "$want" ] || { echo "screens: $got, expected $want" >&2; exit 1; }

start_demo 3270
printf '%s\n' "Connect(127.0.0.1:$port)" 'Wait(10,InputField)' 'Ascii()' \
  'String("joe")' 'Tab()' 'String("demo")' 'Enter()' 'Wait(10,Unlock)' 'Ascii()' \
  'String("1")' 'Enter()' 'Wait(10,Unlock)' 'Ascii()' 'PF(8)' 'Wait(10,Unlock)' 'Ascii()' \
  'Disconnect()' 'Quit()' >"$work/s3270.txt"
s3270 -model 3278-2 <"$work/s3270.txt" | sed -n 's/^data: //p' | sed 's/ *$//' >"$work/theirs.txt" ||
  { echo "s3270 is needed (tools/deps installs it)" >&2; exit 1; }
"$hostscreen" --type virtual --timeout 10000 --keys 'joe@Tdemo@E' --keys '1@E' --keys '@8' \
  "$source_dir/resources/demo/models/demo.hsv" | awk 'NR % 25 != 0' | sed 's/ *$//' >"$work/ours.txt"
[ "$(wc -l <"$work/theirs.txt")" -eq 96 ] || { echo "s3270 read $(wc -l <"$work/theirs.txt") rows, not 4 screens" >&2; exit 1; }
diff -u "$work/theirs.txt" "$work/ours.txt"
