#!/usr/bin/env bash
# hostscreen runs stored transfer definitions against a demo 3270 host that moves files in
# screen frames: a send and a receive kept in an XML profile store bring a file back
# unchanged, and an unknown definition ends with status 1.
#   hostscreen_definition_test.sh HOSTSCREEN SOURCE_DIR
set -euo pipefail
hostscreen=$1
source_dir=$2
source "$source_dir/examples/demo_host.sh"
work=$(mktemp -d)
trap 'stop_demo; rm -rf "$work"' EXIT
start_demo 3270 --ft-mode cut
signon='joe{TAB}demo{ENTER}'
printf 'stored line one\r\nstored line two\r\n' >"$work/put.txt"

definition() {  # NAME DIRECTION LOCAL
    printf '<INDFILE Name="%s" Id="{00000000-0000-0000-0000-00000000000%s}"><FTCommand>IND$FILE</FTCommand>' "$1" "$2"
    printf '<LocalFileName>%s</LocalFileName><HostFileName>STORED.TEXT</HostFileName><Direction>%s</Direction>' "$3" "$2"
    printf '<Ascii>true</Ascii><CrLf>true</CrLf><HostKind>1</HostKind><Recfm>2</Recfm><LRecl>255</LRecl>'
    printf '<TimeOut>10</TimeOut></INDFILE>'
}
{
    printf '<?xml version="1.0" encoding="ISO-8859-1"?>\r\n<ORVANE><OrvIndFile>'
    definition Upload 0 "$work/put.txt"
    definition Download 1 "$work/get.txt"
    printf '</OrvIndFile></ORVANE>\r\n'
} >"$work/Transfers.xml"

out=$("$hostscreen" --timeout 10000 --keys "$signon" --definition "$work/Transfers.xml" Upload \
      --definition "$work/Transfers.xml" Download "127.0.0.1:$port")
echo "$out"
grep -q 'Sent 34 bytes to STORED.TEXT' <<<"$out" || { echo "no send report" >&2; exit 1; }
grep -q 'Received 34 bytes from STORED.TEXT' <<<"$out" || { echo "no receive report" >&2; exit 1; }
cmp "$work/put.txt" "$work/get.txt"

if "$hostscreen" --timeout 10000 --keys "$signon" --definition "$work/Transfers.xml" Nothing \
       "127.0.0.1:$port" >/dev/null 2>"$work/error"; then
    echo "an unknown definition did not fail" >&2
    exit 1
fi
cat "$work/error"
grep -q 'hostscreen: definition Nothing: Profile "Nothing" not found!' "$work/error" || { echo "no message" >&2; exit 1; }
