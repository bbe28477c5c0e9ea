# tools/run --com printer [3812] in a process of its own: the control's events in its order and
# the demo job's text.
# usage: bash comprinter_run_test.sh 3287|3812
set -euo pipefail
kind=$1
listing=$(bash tools/run --com printer "$kind")
printf '%s\n' "$listing"
events=$(printf '%s\n' "$listing" | grep -E '^On[A-Za-z]+\(\)$' | tr '\n' ' ')
expected="OnConnect() OnStartDocument() OnDataAvailable() OnEndDocument() OnDisconnect() "
if [ "$events" != "$expected" ]; then
  echo "events: \"$events\", expected \"$expected\"" >&2
  exit 1
fi
for line in "QUARTERLY SALES REPORT" "TOTAL              2480           62,000.00" "END OF REPORT"; do
  printf '%s\n' "$listing" | grep -qF -- "$line" || { echo "the job's text lacks \"$line\"" >&2; exit 1; }
done
