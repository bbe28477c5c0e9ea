#!/usr/bin/env bash
# comhost places a visible control in its window and lists an invisible one: the toy lamp's
# amber shows in the window's picture while it is visible, and not once it is hidden.
#   comhost_toys_test.sh COMHOST ORVCOM LIBRARY TOYS
set -euo pipefail
comhost=$1
orvcom=$2
library=$3
toys=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
registry=$work/registry
fail() { echo "FAIL: $*" >&2; exit 1; }
amber() { python3 "$(dirname "$0")/../../support/png.py" count "$1" ffb000; }

"$orvcom" --registry "$registry" register "$library"
"$orvcom" --registry "$registry" register "$toys"
host() { QT_QPA_PLATFORM=offscreen "$comhost" --registry "$registry" "$@"; }

host --screenshot "$work/lit.png" 'l:=ToyLib.Lamp' 'l.Caption="Lamp"' 'n:=ToyLib.Note' 'n.Text="memo"' 'n.Text'
lit=$(amber "$work/lit.png")
[ "$lit" -gt 1000 ] || fail "the visible lamp did not show in the window ($lit amber pixels)"

host --screenshot "$work/dark.png" 'l:=ToyLib.Lamp' 'l.Visible=false' 'n:=ToyLib.Note'
dark=$(amber "$work/dark.png")
[ "$dark" -eq 0 ] || fail "a hidden lamp still shows ($dark amber pixels)"
echo "lamp: $lit amber pixels lit, $dark hidden"
