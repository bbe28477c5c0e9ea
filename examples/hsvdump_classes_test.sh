#!/usr/bin/env bash
# hsvdump --classes prints the node-class registry exactly as the stored table has it; a wrong
# argument ends with the usage and exit code 2.
#   hsvdump_classes_test.sh HSVDUMP SOURCE_DIR
set -euo pipefail
hsvdump=$1
source_dir=$2
diff -u "$source_dir/tests/data/appmodel/classes.txt" <("$hsvdump" --classes)
status=0
"$hsvdump" --models 2>/dev/null || status=$?
[ "$status" -eq 2 ] || { echo "an unknown argument gave exit code $status" >&2; exit 1; }
