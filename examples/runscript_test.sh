#!/usr/bin/env bash
# runscript against the demo 3270 host: the demo's sign-on script; a script that reads the
# system's name from the screen, changes it and types it back as the user; a syntax error.
#   runscript_test.sh RUNSCRIPT SOURCE_DIR
set -euo pipefail
runscript=$1
source_dir=$2
source "$source_dir/examples/demo_host.sh"
work=$(mktemp -d)
trap 'stop_demo; rm -rf -- "$work"' EXIT
start_demo 3270 --log "$work/host.log"

out=$("$runscript" --timeout 10000 "$source_dir/resources/demo/scripts/signon.js" "127.0.0.1:$port")
echo "$out"
grep -q 'Signed on as JOE' <<<"$out" || { echo "the sign-on script did not sign on" >&2; exit 1; }

cat >"$work/retype.js" <<'JS'
var row = Telnet.ScreenRow(3);
var name = row.substr(40, 4);
if (name !== "DEMO") throw new Error("read '" + name + "'");
var changed = name.toLowerCase() + "x";
Telnet.HostFields("R7C41").Data = changed;
Telnet.EditFields(1).Data = "demo";
Telnet.SendAid(1);
OrvSync.WaitFor("Main Menu", 10000);
JS
out=$("$runscript" --timeout 10000 "$work/retype.js" "127.0.0.1:$port")
echo "$out"
grep -q 'Signed on as DEMOX' <<<"$out" || { echo "the changed name did not sign on" >&2; exit 1; }
# The typed text reached the host changed: EBCDIC "demox".
python3 - "$work/host.log" <<'PY'
import re, sys
sent = bytearray()
inbound = False
for line in open(sys.argv[1]):
    if line.startswith("conn "):
        inbound = "client -> host" in line
    elif inbound:
        sent += bytes.fromhex(line[8:55].replace(" ", ""))
sys.exit(0 if "demox".encode("cp037") in sent else "the host never got 'demox'")
PY

printf 'var a = 1;\nvar b = 2;\nvar = ;\n' >"$work/broken.js"
status=0
err=$("$runscript" --timeout 10000 "$work/broken.js" "127.0.0.1:$port" 2>&1 >/dev/null) || status=$?
echo "$err"
[ "$status" = 1 ] || { echo "a syntax error ended with status $status" >&2; exit 1; }
grep -q 'Line: 3' <<<"$err" || { echo "the syntax error is not on line 3" >&2; exit 1; }
