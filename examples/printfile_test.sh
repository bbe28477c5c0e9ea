#!/usr/bin/env bash
# printfile on SCS files: the text of a job, a display set other than Windows-1252, a control
# sequence cut at the program's read boundary, its errors, jobs printed into a folder, and
# printer layouts.
#   printfile_test.sh PRINTFILE SOURCE_DIR
set -euo pipefail
printfile=$1
source_dir=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

fail() { echo "$*" >&2; exit 1; }

# A line longer than its SHF print position wraps; lines end with CR LF.
"$printfile" --scs --text "$source_dir/tests/data/print/longline.scs" >"$dir/out"
printf 'A LINE OF SEVENTY CHARACTERS, LONGER THA\r\nN THE FORTY OF ITS MPP, WRAPS.\r\nSHORT\r\n' >"$dir/want"
cmp "$dir/out" "$dir/want" || fail "longline.scs: wrong text"

# Turkish text in CP1026 comes out as UTF-8 through its own display set (Windows-1254).
python3 -c 'import sys; sys.stdout.buffer.write("ŞĞİ ok".encode("cp1026") + b"\x15")' >"$dir/tr.scs"
[ "$("$printfile" --scs --codepage CP1026 "$dir/tr.scs")" = $'ŞĞİ ok\r' ] || fail "CP1026: wrong text"

# TRN data that straddles the 64 KiB read boundary is read whole with the next piece.
python3 -c 'import sys; sys.stdout.buffer.write(b"\x2b\xc1\x02\x00" + b"\x15" * 65530 + b"\x35\x05HELLO\x15")' >"$dir/cut.scs"
[ "$("$printfile" --scs "$dir/cut.scs" | tail -c 7)" = $'HELLO\r' ] || fail "TRN across the read boundary lost"

# Errors: usage 2, unknown code page 2, unreadable file 1.
status() { set +e; "$@" >/dev/null 2>&1; echo $?; set -e; }
[ "$(status "$printfile" "$dir/tr.scs")" = 2 ] || fail "a missing --scs was not a usage error"
[ "$(status "$printfile" --scs)" = 2 ] || fail "a missing FILE was not a usage error"
[ "$(status "$printfile" --scs --codepage CP9999 "$dir/tr.scs")" = 2 ] || fail "an unknown code page was taken"
[ "$(status "$printfile" --scs "$dir/absent.scs")" = 1 ] || fail "a missing file did not fail"
[ "$(status "$printfile" --printer X --folder "$dir" "$dir/tr.scs")" = 2 ] || fail "two targets were taken"
[ "$(status "$printfile" --folder "$dir" --lines x "$dir/tr.scs")" = 2 ] || fail "a bad line count was taken"

# Printed into a folder: a new PDF whose text is the job's, its path on standard output.
mkdir "$dir/pdf"
pdf=$("$printfile" --folder "$dir/pdf" --scs "$source_dir/tests/data/print/longline.scs")
[ -f "$pdf" ] && [ "$(dirname "$pdf")" = "$dir/pdf" ] || fail "no PDF in the folder: $pdf"
pdftotext -layout "$pdf" - | grep -q "A LINE OF SEVENTY CHARACTERS, LONGER THA" || fail "the PDF lacks the text"
# PostScript into a folder: the bytes as sent, and never over an earlier file.
printf '%%!PS\n\0\377showpage\n' >"$dir/job.ps"
first=$("$printfile" --folder "$dir/pdf" --postscript "$dir/job.ps")
second=$("$printfile" --folder "$dir/pdf" --postscript "$dir/job.ps")
cmp "$first" "$dir/job.ps" || fail "PostScript bytes changed"
[ "$first" != "$second" ] || fail "a second job overwrote the first"
# A layout sets the page: landscape, three lines a page.
printf 'L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\n' >"$dir/seven.txt"
printf '<PrinterLayout Orientation="poLandscape" Lines="3"><Font Name="Liberation Mono" Size="10"/></PrinterLayout>' \
  >"$dir/layout.xml"
mkdir "$dir/laid"
pdf=$("$printfile" --folder "$dir/laid" --layout "$dir/layout.xml" "$dir/seven.txt")
pdfinfo "$pdf" | grep -q '^Pages: *3$' || fail "the layout's lines did not make three pages"
read -r width height < <(pdfinfo "$pdf" | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\).*/\1 \2/p')
python3 -c "import sys; sys.exit(0 if float('$width') > float('$height') else 1)" || fail "the layout's page is not landscape"
# The other options win over the layout.
pdf=$("$printfile" --folder "$dir/laid" --layout "$dir/layout.xml" --lines 8 "$dir/seven.txt")
pdfinfo "$pdf" | grep -q '^Pages: *1$' || fail "--lines did not win over the layout"
# A font size at the integer limit is read as the largest size, not wrapped round to a speck.
printf '<PrinterLayout Lines="3"><Font Name="Liberation Mono" Size="2147483647"/></PrinterLayout>' >"$dir/huge.xml"
pdf=$("$printfile" --folder "$dir/laid" --layout "$dir/huge.xml" "$dir/seven.txt") || fail "a huge font size failed"
pdftotext -bbox "$pdf" - | python3 -c '
import re, sys
boxes = re.findall(r"yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">L1<", sys.stdin.read())
sys.exit(0 if boxes and float(boxes[0][1]) - float(boxes[0][0]) > 36 else 1)' || fail "the huge size did not print large"
printf '<Layout/>' >"$dir/bad.xml"
[ "$(status "$printfile" --folder "$dir/laid" --layout "$dir/bad.xml" "$dir/seven.txt")" = 1 ] || fail "a bad layout was taken"
[ "$(status "$printfile" --scs --layout "$dir/layout.xml" "$dir/seven.txt")" = 2 ] || fail "a layout without a target was taken"
# The dialog needs a display and says so.
set +e
said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$printfile" --edit-layout "$dir/new.xml" 2>&1)
code=$?
set -e
[ "$code" = 1 ] && [[ "$said" == *"needs a display"* ]] || fail "no display: $code $said"
[ ! -e "$dir/new.xml" ] || fail "a layout was written without the dialog"
echo "printfile: all checks passed"
