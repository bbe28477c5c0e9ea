# hostprint against the demo printer host (3287, or 3812 as the third argument): the demo
# report's text on standard output and a PDF in the folder; a host that is not there ends
# with its error text and exit code 1.
set -euo pipefail
hostprint=$1
source_dir=$2
kind=${3:-3287}
output=$(bash "$source_dir/examples/hostprint_demo.sh" "$hostprint" "$source_dir" "$kind")
printf '%s\n' "$output"
pdf=$(printf '%s\n' "$output" | sed -n 's/^The job.s PDF is //p')
[ -n "$pdf" ] || { echo "no PDF named" >&2; exit 1; }
[ "$(head -c 4 "$pdf")" = "%PDF" ] || { echo "$pdf is no PDF" >&2; exit 1; }
for line in "DEMO COMPANY" "END OF REPORT"; do
  grep -q "$line" <<<"$output" || { echo "\"$line\" of the job's text is missing" >&2; exit 1; }
done
rm -rf "$(dirname "$pdf")"

# Nobody listens on the port of a socket that was just closed.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
set +e
errors=$("$hostprint" --type "$kind" --jobs 1 --timeout 10000 "127.0.0.1:$port" 2>&1 >/dev/null)
status=$?
set -e
[ "$status" = 1 ] || { echo "exit code $status for a host that is not there" >&2; exit 1; }
grep -q "^hostprint: ." <<<"$errors" || { echo "no error text: $errors" >&2; exit 1; }
echo "hostprint: OK"
