#!/usr/bin/env bash
# hsvdump reads model files another writer made (gsf createole over a folder tree): the tree in
# the file's listing order with link targets; generation 4 binds links by id and leaves the
# initial screen unbound. A file that is not a compound file ends with status 1 and the message.
#   hsvdump_model_test.sh HSVDUMP SOURCE_DIR
set -euo pipefail
hsvdump=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

dump_generation() {
  local gen=$1
  mkdir -p "$work/g$gen"
  /usr/bin/python3 "$source_dir/tests/support/hsvtree.py" "$work/g$gen" "$gen"
  (cd "$work/g$gen" && gsf createole "$work/g$gen.hsv" THostApp.0) >/dev/null 2>&1 || { echo "gsf createole failed (libgsf-bin)" >&2; exit 1; }
  "$hsvdump" "$work/g$gen.hsv"
}

expected_tree() {
  cat <<END
THostApp "Demo" InitialScreen=$1
  THostScreen "Sign On" CursorPos=521
    THostScreenLink "Sign in" TargetScreen="Menu" AidKey=ENTER ActionFieldData="" AsyncTime=0
  THostScreen "Menu" CursorPos=1687
    THostScreenLink "Exit" TargetScreen="Sign On" AidKey=PF03 ActionFieldData="" AsyncTime=0
  THostScreen "Later" CursorPos=1
END
}

diff -u <(expected_tree '"Sign On"') <(dump_generation 7)
diff -u <(expected_tree '-') <(dump_generation 4)

printf 'not a model\n' >"$work/plain.hsv"
status=0
out=$("$hsvdump" "$work/plain.hsv" 2>&1) || status=$?
[ "$status" -eq 1 ] || { echo "a plain file gave status $status" >&2; exit 1; }
case "$out" in
  *"Can't load template file \"$work/plain.hsv\""*) ;;
  *) echo "unexpected message: $out" >&2; exit 1 ;;
esac
