#!/usr/bin/env bash
# hostscreen against the demo 3270 host, reached through a profile file and through a
# connection string: both show the sign-on screen.
#   hostscreen_profile_test.sh HOSTSCREEN SOURCE_DIR
set -euo pipefail
hostscreen=$1
source_dir=$2
source "$source_dir/examples/demo_host.sh"
dir=$(mktemp -d)
trap 'stop_demo; rm -rf "$dir"' EXIT
start_demo 3270

# A store with a 5250 profile of the same name beside it: the 3270 one must be found.
printf '<?xml version="1.0" encoding="ISO-8859-1"?>\r\n<ORVANE>\r\n  <Connections>\r\n    <Connection Name="Other" Type="5250">\r\n      <Host Address="127.0.0.1" Port="1" />\r\n    </Connection>\r\n    <Connection Name="Demo" Type="3270" Version="1">\r\n      <Host Address="127.0.0.1" Port="%s" KeepAlive="False" />\r\n      <Display Terminal="IBM-3278-2-E" />\r\n    </Connection>\r\n  </Connections>\r\n</ORVANE>\r\n' "$port" >"$dir/profiles.xml"

out=$("$hostscreen" --timeout 10000 --profile "$dir/profiles.xml" Demo)
echo "$out"
grep -q 'Sign On' <<<"$out" || { echo "no sign-on screen through the profile" >&2; exit 1; }

# A relative FILE is read from the current folder.
out=$(cd "$dir" && "$hostscreen" --timeout 10000 --profile profiles.xml Demo)
grep -q 'Sign On' <<<"$out" || { echo "no sign-on screen through a relative profile file" >&2; exit 1; }

out=$("$hostscreen" --timeout 10000 "127.0.0.1;PORT=$port")
grep -q 'Sign On' <<<"$out" || { echo "no sign-on screen through the connection string" >&2; exit 1; }

if "$hostscreen" --timeout 10000 --profile "$dir/profiles.xml" Missing 2>"$dir/err"; then
    echo "a missing profile was not refused" >&2
    exit 1
fi
grep -q 'no 3270 or 5250 profile "Missing"' "$dir/err" || { cat "$dir/err" >&2; exit 1; }
