# tools/run --com printer [3812] in a process of its own: the control's events in its order, and
# the demo job's text as the control's Text gives it, the same as hostprint writes for that job.
# usage: bash comprinter_run_test.sh 3287|3812 HOSTPRINT
set -euo pipefail
kind=$1
hostprint=$2
listing=$(bash tools/run --com printer "$kind")
printf '%s\n' "$listing"
events=$(printf '%s\n' "$listing" | grep -E '^On[A-Za-z]+\(\)$' | tr '\n' ' ')
expected="OnConnect() OnStartDocument() OnDataAvailable() OnEndDocument() OnDisconnect() "
if [ "$events" != "$expected" ]; then
  echo "events: \"$events\", expected \"$expected\"" >&2
  exit 1
fi
if [ "$kind" = 3287 ] && ! printf '%s\n' "$listing" | grep -qx true; then
  echo "WaitForEndDoc did not answer true" >&2
  exit 1
fi

# The text alone, line ends and trailing blank lines aside.
text_of() { tr -d '\r' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
control_text=$(printf '%s\n' "$listing" | grep -vE '^On[A-Za-z]+\(\)$|^Demo |^true$' | text_of)

source_dir=$PWD
source examples/demo_host.sh
end_children_with_script
start_demo "$kind"
folder=$(mktemp -d)
scratch+=("$folder")
# Its messages are shown only when it fails.
errors=$folder/hostprint.err
printed=$(QT_QPA_PLATFORM=offscreen "$hostprint" --type "$kind" --folder "$folder" --jobs 1 --timeout 10000 \
  "127.0.0.1:$port" 2>"$errors") || {
  status=$?
  echo "hostprint ended with status $status:" >&2
  cat "$errors" >&2
  exit 1
}
# hostprint names the PDF after the text.
hostprint_text=$(printf '%s\n' "$printed" | grep -v "^$folder/" | text_of)
[ -n "$hostprint_text" ] || { echo "hostprint wrote no text" >&2; exit 1; }
if [ "$control_text" != "$hostprint_text" ]; then
  echo "the control's Text differs from what hostprint writes:" >&2
  diff <(printf '%s\n' "$control_text") <(printf '%s\n' "$hostprint_text") >&2 || true
  exit 1
fi
echo "Text equals hostprint's text"
