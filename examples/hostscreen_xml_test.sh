#!/usr/bin/env bash
# hostscreen --xml against the demo 3270 host: the sign-on screen as an OUTPUT document, the
# sign-on input as an INPUT document with the password masked, then the menu's document
# carrying no key of its own; every document passes xmllint.
#   hostscreen_xml_test.sh HOSTSCREEN SOURCE_DIR
set -euo pipefail
hostscreen=$1
source_dir=$2
source "$source_dir/examples/demo_host.sh"
trap stop_demo EXIT
start_demo 3270
out=$("$hostscreen" --xml --timeout 10000 --keys 'joe{TAB}demo{ENTER}' "127.0.0.1:$port")
echo "$out"
[ "$(grep -c '<direction>OUTPUT</direction>' <<<"$out")" = 2 ] || { echo "not two OUTPUT documents" >&2; exit 1; }
[ "$(grep -c '<direction>INPUT</direction>' <<<"$out")" = 1 ] || { echo "not one INPUT document" >&2; exit 1; }
grep -q '<key>ENTER</key>' <<<"$out" || { echo "the INPUT document has no key" >&2; exit 1; }
grep -q '<value maxlen="10" len="3">joe</value>' <<<"$out" || { echo "the user is not in the input" >&2; exit 1; }
grep -q '<value maxlen="10" len="4">\*\*\*\*</value>' <<<"$out" || { echo "the password is not masked" >&2; exit 1; }
grep -q 'Signed on as JOE' <<<"$out" || { echo "no menu after signing on" >&2; exit 1; }
# Each document on its own, with the declaration a reader of the 8-bit text puts in front.
docs=$(mktemp -d)
awk -v dir="$docs" '/^<ORVANE>/ { n++; f = dir "/doc" n ".xml"; print "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" > f }
     f { print >> f } /^<\/ORVANE>/ { close(f); print f; f = "" }' <<<"$out" | while read -r doc; do
  xmllint --noout --schema "$source_dir/tests/data/xml/orvane.xsd" "$doc"
done
rm -rf "$docs"
