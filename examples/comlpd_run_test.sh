# tools/run --com lpd in a process of its own: the LPD control's ten events for rlpr's job in
# the server's order, and the demo job's text in the spool folder.
# usage: bash comlpd_run_test.sh
set -euo pipefail
listing=$(bash tools/run --com lpd)
printf '%s\n' "$listing"
events=$(printf '%s\n' "$listing" | grep -oE '^On[A-Za-z]+\(' | tr -d '(' | uniq | tr '\n' ' ')
expected="OnConnect OnStartControlFile OnReceiveControlFile OnEndControlFile OnStartDataFile OnReceiveDataFile "
expected+="OnEndDataFile OnPrintBanner OnPrintDocument OnDisconnect "
if [ "$events" != "$expected" ]; then
  echo "events: \"$events\", expected \"$expected\"" >&2
  exit 1
fi
spool=$(printf '%s\n' "$listing" | sed -n 's/^--- spool files in //p')
data=$(ls "$spool" | grep '^dfA' | head -n 1 || true)
[ -n "$data" ] || { echo "no data file in $spool" >&2; exit 1; }
if ! grep -q 'A demo job for the LPD control' "$spool/$data"; then
  echo "the data file does not hold the demo text" >&2
  exit 1
fi
