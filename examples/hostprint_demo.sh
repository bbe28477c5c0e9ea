# The demo printer, for tools/run --printer and its test: the demo 3287 host (or the 3812
# one) on a free port, hostprint printing the host's job as a PDF into a new temporary
# folder. Shows the job's text and says where the PDF is.
# usage: bash hostprint_demo.sh HOSTPRINT SOURCE_DIR [3287|3812]
set -euo pipefail
hostprint=$1
source_dir=$2
kind=${3:-3287}
source "$source_dir/examples/demo_host.sh"
end_children_with_script
start_demo "$kind"
folder=$(mktemp -d -t hostprint-XXXXXX)
listing=$(mktemp)
scratch+=("$listing")
run_child "$hostprint" --type "$kind" --folder "$folder" --jobs 1 --timeout 30000 "127.0.0.1:$port" >"$listing"
pdf=$(tail -n 1 "$listing")
sed '$d' "$listing"
if [ ! -s "$pdf" ]; then
  echo "hostprint named no PDF it wrote: \"$pdf\"" >&2
  exit 1
fi
echo "The job's PDF is $pdf"
