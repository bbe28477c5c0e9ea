#!/usr/bin/env bash
# hostscreen --type xmlvirtual on the recorded demo screens: the sign-on first, PF8 on to the
# menu and the customer list and round to the sign-on again, PF7 back to the list; typing
# into a played screen works; a start file that is missing is refused before the connect. Then
# --type virtual signs on to the demo model with keys in braces and with "@" commands.
#   hostscreen_virtual_test.sh HOSTSCREEN SOURCE_DIR
set -euo pipefail
hostscreen=$1
source_dir=$2
cd "$source_dir"
out=$("$hostscreen" --type xmlvirtual --timeout 10000 --keys '{PF8}' --keys '{PF8}' --keys '{PF8}' \
  --keys 'joe{PF7}' resources/demo/screens/001.xml)
echo "$out"
titles=$(grep -oE 'Sign On|Main Menu|Customer Records' <<<"$out" | tr '\n' ,)
[ "$titles" = "Sign On,Main Menu,Customer Records,Sign On,Customer Records," ] ||
  { echo "screens in the wrong order: $titles" >&2; exit 1; }
# --type virtual: the demo model signs on with keys in either syntax.
for keys in 'joe{TAB}demo{ENTER}' 'joe@Tdemo@E'; do
  out=$("$hostscreen" --type virtual --timeout 10000 --keys "$keys" resources/demo/models/demo.hsv)
  grep -q 'Main Menu' <<<"$out" || { echo "the demo model did not sign on with $keys" >&2; exit 1; }
done
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
if "$hostscreen" --type xmlvirtual --timeout 5000 resources/demo/missing.xml 2>"$errors"; then
  echo "a missing start file connected" >&2
  exit 1
fi
grep -q 'cannot read resources/demo/missing.xml' "$errors" || { cat "$errors" >&2; exit 1; }
