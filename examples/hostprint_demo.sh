# The demo printer, for tools/run --printer and its test: the demo 3287 host (or the 3812
# one) on a free port, hostprint printing the host's job as a PDF into a new temporary
# folder. Shows the job's text and says where the PDF is.
# usage: bash hostprint_demo.sh HOSTPRINT SOURCE_DIR [3287|3812]
set -euo pipefail
hostprint=$1
source_dir=$2
kind=${3:-3287}
source "$source_dir/examples/demo_host.sh"
start_demo "$kind"
trap stop_demo EXIT
folder=$(mktemp -d -t hostprint-XXXXXX)
output=$("$hostprint" --type "$kind" --folder "$folder" --jobs 1 --timeout 30000 "127.0.0.1:$port")
pdf=$(printf '%s\n' "$output" | tail -n 1)
printf '%s\n' "$output" | sed '$d'
if [ ! -s "$pdf" ]; then
  echo "hostprint named no PDF it wrote: \"$pdf\"" >&2
  exit 1
fi
echo "The job's PDF is $pdf"
