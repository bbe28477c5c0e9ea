#!/usr/bin/env bash
# kilnex from outside against the demo 3270 host: a stored connection connected and signed on
# by --keys into a picture that differs from the sign-on screen's; a script run by --script --run
# that types a computed answer, and a failing one on standard error; an unknown --connect name on
# standard error; --save-screen run twice writes two numbered documents whose fields s3270 shows
# at the same places; no display at all: kilnex.png and its message; on an X server a window titled
# "Orvane Kilnex 3.5"; --templates draws the template's brackets over the screen. Trace files:
# hostscreen's trace of the sign-on opened by --trace-file and saved by --save-trace reads the
# same in tracedump; a file whose last record is cut short saves every record before it; a live
# session's saved trace shows its screens. Settings go to a scratch configuration folder.
set -euo pipefail
kilnex=$1
source_dir=$2
tracedump=$3
hostscreen=$4
source "$source_dir/examples/demo_host.sh"
source "$source_dir/tests/support/x_window.sh"
work=$(mktemp -d)
trap 'stop_demo; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
# The live terminal's trace files go to the temporary folder.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
png() { python3 "$source_dir/tests/support/png.py" "$@"; }

start_demo 3270
mkdir -p "$work/stores"
printf '%s\r\n' '<?xml version="1.0" encoding="ISO-8859-1"?>' '<ORVANE>' '  <Connections>' \
    "    <Connection Name=\"Demo\" Type=\"3270\"><Host Address=\"127.0.0.1\" Port=\"$port\" /></Connection>" \
    '  </Connections>' '</ORVANE>' >"$work/stores/Connections.xml"

QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --connect demo --screenshot "$work/signon.png"
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --connect Demo --keys 'joe{TAB}demo{ENTER}' \
    --screenshot "$work/menu.png"
[ "$(png size "$work/menu.png")" = "$(png size "$work/signon.png")" ] || { echo "pictures of two sizes" >&2; exit 1; }
cmp -s "$work/signon.png" "$work/menu.png" && { echo "the typed keys changed nothing in the picture" >&2; exit 1; }
grep -q 'MRUName="Demo"' "$work/stores/Connections.xml" || { echo "the last used connection was not kept" >&2; exit 1; }
[ -d "$work/config/orvane" ] || { echo "no settings in the configuration folder" >&2; exit 1; }
[ -z "$(ls "$work" | grep -v -e stores -e config -e tmp -e '\.png$')" ] || { echo "files beside the stores" >&2; exit 1; }

# --templates: the designer draws the sign-on template's brackets, lime at its labels and red
# at its input fields; without it the same screen has none of them.
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --connect Demo --templates "$source_dir/resources/demo/templates" \
    --screenshot "$work/designed.png"
for colour in 00FF00 FF0000; do
    plain=$(png count "$work/signon.png" $colour)
    designed=$(png count "$work/designed.png" $colour)
    [ "$designed" -gt $((plain + 40)) ] || { echo "no $colour brackets with --templates ($plain, $designed)" >&2; exit 1; }
done

# --script --run: a number read from the menu, computed on and typed; the host's answer echoes it.
cat >"$work/compute.vbs" <<'VBS'
Option Explicit
Dim n, row, i
If Not OrvSync.WaitFor("Sign On", 10000) Then Err.Raise 5, "compute", "no sign-on screen"
OrvSync.SendKeys "joe{TAB}demo{ENTER}"
If Not OrvSync.WaitFor("Main Menu", 10000) Then Err.Raise 5, "compute", "no menu"
For i = 1 To 24
    row = Telnet.ScreenRow(i)
    If InStr(row, ". Sign off") > 0 Then n = CInt(Mid(row, InStr(row, ". Sign off") - 1, 1))
Next
Telnet.SendKeys CStr(7 * n + 3) & "{ENTER}"
If Not OrvSync.WaitFor("Option 17 is not valid.", 10000) Then Err.Raise 5, "compute", "the host did not get 17"
VBS
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --connect Demo --script "$work/compute.vbs" --run \
    --view Live --screenshot "$work/computed.png" || { echo "the script run failed" >&2; exit 1; }
cmp -s "$work/menu.png" "$work/computed.png" && { echo "the script's answer is not in the picture" >&2; exit 1; }
# Trace files.
mkdir -p "$work/traces"
"$hostscreen" --timeout 10000 --trace "$work/traces" --keys 'joe{TAB}demo{ENTER}' "127.0.0.1:$port" >/dev/null
traced=$(ls "$work"/traces/*.hst | head -n 1)
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --trace-file "$traced" --save-trace "$work/saved.hst" \
    --screenshot "$work/file.png"
cmp -s "$traced" "$work/saved.hst" || { echo "the saved trace differs from the opened one" >&2; exit 1; }
"$tracedump" "$traced" >"$work/opened.txt"
"$tracedump" "$work/saved.hst" >"$work/saved.txt"
cmp -s "$work/opened.txt" "$work/saved.txt" || { echo "tracedump reads the saved trace otherwise" >&2; exit 1; }
head -c $(($(stat -c %s "$traced") - 3)) "$traced" >"$work/cut.hst"
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --trace-file "$work/cut.hst" --save-trace "$work/cutsaved.hst" \
    --screenshot "$work/cut.png"
python3 - "$traced" "$work/cutsaved.hst" <<'PY' || { echo "the cut file did not save its complete records" >&2; exit 1; }
import struct, sys
data = open(sys.argv[1], "rb").read()
records, pos = [], 0
while pos + 4 <= len(data):
    (length,) = struct.unpack_from("<I", data, pos)
    records.append(data[pos:pos + 4 + length])
    pos += 4 + length
sys.exit(0 if len(records) > 1 and open(sys.argv[2], "rb").read() == b"".join(records[:-1]) else 1)
PY
status=0
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --trace-file "$work/missing.hst" --screenshot "$work/x.png" \
    2>"$work/err" || status=$?
[ "$status" = 1 ] && grep -q 'missing.hst' "$work/err" || { echo "a trace file that does not open was not reported" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --connect Demo --keys 'joe{TAB}demo{ENTER}' \
    --save-trace "$work/live.hst" --screenshot "$work/live.png"
"$tracedump" "$work/live.hst" >"$work/live.txt"
grep -q 'Sign On' "$work/live.txt" && grep -q 'Main Menu' "$work/live.txt" ||
    { echo "the live session's saved trace lacks its screens" >&2; exit 1; }

# A model played as a host signs on with --keys in either syntax.
mkdir -p "$work/model"
printf '%s\r\n' '<?xml version="1.0" encoding="ISO-8859-1"?>' '<ORVANE>' '  <Connections>' \
    "    <Connection Name=\"Demo model\" Type=\"VIRTUAL\"><Host Address=\"$source_dir/resources/demo/models/demo.hsv\" /></Connection>" \
    '  </Connections>' '</ORVANE>' >"$work/model/Connections.xml"
for keys in 'joe{TAB}demo{ENTER}' 'joe@Tdemo@E'; do
    QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/model" --connect "Demo model" --keys "$keys" \
        --screenshot "$work/model.png" || { echo "the demo model took no screen from $keys" >&2; exit 1; }
done

# --save-screen twice: the file, then the file with "(2)" after it, both the host's sign-on as
# xmllint reads it, each shown field at the place s3270 shows it.
for _ in 1 2; do
    QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --connect Demo --view XML \
        --save-screen "$work/screen.xml" --screenshot "$work/xml.png"
done
[ -f "$work/screen.xml" ] && [ -f "$work/screen.xml(2)" ] && [ ! -e "$work/screen.xml(3)" ] ||
    { echo "two saves did not give screen.xml and screen.xml(2)" >&2; exit 1; }
xmllint --noout "$work/screen.xml" "$work/screen.xml(2)" || { echo "xmllint refuses a saved screen" >&2; exit 1; }
printf 'Connect(127.0.0.1:%s)\nWait(10,InputField)\nAscii()\nDisconnect()\nQuit()\n' "$port" |
    s3270 -model 3278-2 | sed -n 's/^data: //p' >"$work/s3270.txt"
python3 - "$work/s3270.txt" "$work/screen.xml" "$work/screen.xml(2)" <<'PY' || { echo "saved fields differ from s3270's screen" >&2; exit 1; }
import re, sys
import xml.etree.ElementTree as ET
rows = open(sys.argv[1], encoding="latin-1").read().split("\n")
assert len(rows) >= 24, "s3270 gave no screen"
for path in sys.argv[2:]:
    compared = 0
    for field in ET.parse(path).getroot().iter("field"):
        row, col = map(int, re.fullmatch(r"R(\d+)C(\d+)", field.get("name")).groups())
        value = (field.findtext("value") or "").rstrip()
        if not value or field.find("attr").get("display") == "n" or "DEMO0" in value:
            continue
        shown = rows[row - 1][col - 1:col - 1 + len(value)]
        assert shown == value, f"{path} R{row}C{col}: {value!r} against {shown!r}"
        compared += 1
    assert compared >= 3, f"{path}: only {compared} fields"
PY

status=0
printf 'Telnet.SendKeys Nothing.Here\n' >"$work/bad.vbs"
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --connect Demo --script "$work/bad.vbs" --run \
    --screenshot "$work/x.png" 2>"$work/err" || status=$?
[ "$status" = 1 ] && grep -q 'Script Error' "$work/err" || { echo "a failing script was not reported" >&2; exit 1; }

status=0
QT_QPA_PLATFORM=offscreen "$kilnex" --profiles "$work/stores" --connect Nowhere --screenshot "$work/x.png" \
    2>"$work/err" || status=$?
[ "$status" = 1 ] && grep -q 'Nowhere' "$work/err" || { echo "an unknown connection was not reported" >&2; exit 1; }
status=0
"$kilnex" --bogus 2>/dev/null || status=$?
[ "$status" = 2 ] || { echo "an unknown option ended with $status, not 2" >&2; exit 1; }

out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$kilnex" --profiles "$work/stores")
[ "$out" = "No display available: writing the workbench to kilnex.png" ] || { echo "unexpected output: $out" >&2; exit 1; }
[ -s "$work/kilnex.png" ] || { echo "no picture without a display" >&2; exit 1; }

# A person's window: its title, as the X server has it (on the X display, not offscreen).
x_window_opens "Orvane Kilnex 3.5" "$kilnex" --profiles "$work/stores" || exit 1
