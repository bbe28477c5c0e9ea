#!/usr/bin/env bash
# runscript against the demo 3270 host: the demo's sign-on scripts; a script that reads the
# system's name from the screen, changes it and types it back as the user; one that computes
# with a number read from a field; a syntax error and a run-time error; the demo's customer
# list and report; WScript's output, arguments and exit status in both languages; scripts
# stopped by --timeout and by Ctrl+C; a JScript string doubled past its memory limit.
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

# A script that fails: status 1, the file, the error's text and its line (and position).
#   expect_error FILE TEXT LINE[, position: P]
expect_error() {
  local status=0 err
  err=$("$runscript" --timeout 10000 "$1" "127.0.0.1:$port" 2>&1 >/dev/null) || status=$?
  echo "$err"
  [ "$status" = 1 ] || { echo "$1 ended with status $status" >&2; exit 1; }
  grep -qxF "Script Error in $1" <<<"$err" || { echo "$1 failed without naming its file" >&2; exit 1; }
  grep -qF "$2" <<<"$err" || { echo "$1 failed without '$2'" >&2; exit 1; }
  grep -qx "Line: $3" <<<"$err" || { echo "$1 failed elsewhere than on line $3" >&2; exit 1; }
}

# JScript's position is the column where the engine gives one: a syntax error's.
printf 'var a = 1;\nvar b = 2;\nvar = ;\n' >"$work/broken.js"
expect_error "$work/broken.js" SyntaxError "3, position: 5"
printf 'var a = 1;\nTelnet.SendKeyz("x");\n' >"$work/misspelt.js"
expect_error "$work/misspelt.js" "Object doesn't support this property or method: 'SendKeyz'" 2
printf 'x = 1\nTelnet.SendAid 99\n' >"$work/aid.vbs"
expect_error "$work/aid.vbs" "Invalid aid key 99 (a 3270 session takes 0-32, 40)" "2, position: 8"

# VBScript: the demo's sign-on script opens the customer list.
out=$("$runscript" --timeout 10000 "$source_dir/resources/demo/scripts/signon.vbs" "127.0.0.1:$port")
echo "$out"
grep -q 'Customer Records' <<<"$out" || { echo "signon.vbs did not open the customer list" >&2; exit 1; }

# Classes over the session: one keeps the session and waits for screens, one is a customer
# whose default member is its line; With, instances in an array and For Each over them.
cat >"$work/classes.vbs" <<'VBS'
Option Explicit
Class Customer
    Public Number, Name
    Public Default Function Line()
        Line = Number & "  " & Name
    End Function
End Class
Class Screen
    Private m_session
    Public Property Set Session(s) : Set m_session = s : End Property
    Public Function Row(n) : Row = m_session.ScreenRow(n) : End Function
    Public Sub Expect(text)
        If Not OrvSync.WaitFor(text, 10000) Then Err.Raise vbObjectError + 1, "classes.vbs", "No '" & text & "'"
    End Sub
End Class
Dim scr, list(), i, text, c, shown
ReDim list(-1)
Set scr = New Screen
Set scr.Session = Telnet
With scr
    .Expect "Sign On"
    OrvSync.SendKeys "joe{TAB}demo{ENTER}"
    .Expect "Main Menu"
    OrvSync.SendKeys "1{ENTER}"
    .Expect "Position to name"
    For i = 9 To 18
        text = .Row(i)
        If IsNumeric(Trim(Mid(text, 7, 5))) Then
            Set c = New Customer
            c.Number = CLng(Trim(Mid(text, 7, 5)))
            c.Name = Trim(Mid(text, 14, 20))
            ReDim Preserve list(UBound(list) + 1)
            Set list(UBound(list)) = c
        End If
    Next
End With
For Each c In list
    shown = shown & vbLf & c
Next
MsgBox TypeName(list(0)) & " x" & (UBound(list) + 1) & shown
VBS
out=$("$runscript" --timeout 10000 "$work/classes.vbs" "127.0.0.1:$port")
echo "$out"
# The box's lines come out as one line.
grep -qF "Customer x10 10001  Abbott, Grace 10002  Baker, Tom" <<<"$out" &&
  grep -qF "10010  Jensen, Mia" <<<"$out" || { echo "classes.vbs did not list the customers" >&2; exit 1; }

# A number read from a host field, summed up in a loop and typed back as the user: a wrong
# password brings the sign-on screen back with the field holding what was typed (all ten
# places, so no nulls follow the digits).
cat >"$work/sum.vbs" <<'VBS'
Option Explicit
Dim n, i, total
OrvSync.SendKeys "0000000041{TAB}wrong{ENTER}"
If Not OrvSync.WaitFor("Password not correct", 10000) Then total = 1 / 0
n = Telnet.HostFields("R7C41").Data
For i = 1 To n
    If i Mod 2 = 0 Then total = total + i * 2 Else total = total + i
Next
Telnet.HostFields("R7C41").Data = "U" & total
Telnet.EditFields(1).Data = "demo"
Telnet.SendAid 1
OrvSync.WaitFor "Main Menu", 10000
VBS
out=$("$runscript" --timeout 10000 "$work/sum.vbs" "127.0.0.1:$port")
echo "$out"
# 1 + 4 + 3 + 8 + ... up to 41: 441 + 2 * 420
grep -q 'Signed on as U1281' <<<"$out" || { echo "the computed user did not sign on" >&2; exit 1; }

printf 'x = 1\ny = 0\nz = x / y\n' >"$work/divide.vbs"
expect_error "$work/divide.vbs" 'Division by zero' "3, position: 7"

# The demo's customers script: the customers of the first two pages, one box (line) each,
# after the failing member it catches.
out=$("$runscript" --timeout 10000 "$source_dir/resources/demo/scripts/customers.vbs" "127.0.0.1:$port" </dev/null)
echo "$out"
for line in "No field 'Comment': " "10001  Abbott, Grace" "10010  Jensen, Mia" "10011  Kowalski, Piotr" \
            "10020  Tanaka, Yui" "20 customers, 10001 to 10020"; do
  grep -qF "$line" <<<"$out" || { echo "customers.vbs did not show '$line'" >&2; exit 1; }
done
grep -q "10021" <<<"$out" && { echo "customers.vbs read past the second page" >&2; exit 1; }

# The demo's report: each row taken apart by a regular expression into an object of a class of
# the script's, kept in a dictionary, balances added up as Currency and shown by FormatNumber,
# a date literal moved on by DateAdd. Exactly the customers owing 1,000 or more are listed.
out=$("$runscript" --timeout 10000 "$source_dir/resources/demo/scripts/report.vbs" "127.0.0.1:$port" </dev/null)
echo "$out"
for line in "Report of 01/31/26: 20 customers" "Total balance 49,605.39, average 2,480.27" \
            "10001  Abbott, Grace (Leeds)  1,250.00" "10006  Fischer, Jan (Bremen)  12,034.10" \
            "10019  Schmidt, Anna (Kassel)  9,150.00" "Statements due Monday, March 2, 2026"; do
  grep -qxF "$line" <<<"$out" || { echo "report.vbs did not show '$line'" >&2; exit 1; }
done
[ "$(grep -c '^100[0-9][0-9]  ' <<<"$out")" = 9 ] || { echo "report.vbs listed other customers" >&2; exit 1; }

# Procedures, arrays, Err and the functions over the texts and numbers given on standard
# input print, one box each, what VBScript gives for them; then a question answered from the
# input and one that meets its end.
cat >"$work/functions.vbs" <<'VBS'
Option Explicit
Dim words, numbers(), text, i, answer
text = InputBox("Words?")
ReDim numbers(-1)
Do
    answer = InputBox("Number?")
    If answer = "" Then Exit Do
    ReDim Preserve numbers(UBound(numbers) + 1)
    numbers(UBound(numbers)) = CDbl(answer)
Loop
words = Split(text, ",")

Function Total(list)
    Dim item
    Total = 0
    For Each item In list
        Total = Total + item
    Next
End Function

Sub Show(name, value)
    MsgBox name & "=" & value
End Sub

Show "count", UBound(words) + 1
Show "joined", Join(words, "|")
Show "upper", UCase(words(0)) & LCase(words(1))
Show "mid", Mid(text, 3, 4) & "/" & Mid(text, 99) & "/"
Show "instr", InStr(4, text, "b") & " " & InStrRev(text, ",")
Show "replace", Replace(text, ",", "; ", 1, 1)
Show "reverse", StrReverse(words(2))
Show "total", Total(numbers)
For i = 0 To UBound(numbers)
    Show "n" & i, CLng(numbers(i)) & " " & Round(numbers(i), 1) & " " & Hex(Int(numbers(i))) & " " & TypeName(CLng(numbers(i)))
Next
On Error Resume Next
Show "bad", CInt("x")
Show "err", Err.Number & " " & Err.Description
Err.Clear
Show "sub", numbers(99)
Show "err", Err.Number & " " & Err.Description
On Error GoTo 0
Show "yes", MsgBox("Go on?", vbYesNo)
Show "cancel", MsgBox("Again?", vbOKCancel)
VBS
printf 'alpha,beta,gamma\n2.5\n-3.5\n40000.25\n\nyes\n' >"$work/functions.in"
out=$("$runscript" --timeout 10000 "$work/functions.vbs" "127.0.0.1:$port" <"$work/functions.in")
echo "$out"
expected='Words?
Number?
Number?
Number?
Number?
count=3
joined=alpha|beta|gamma
upper=ALPHAbeta
mid=pha,//
instr=7 11
replace=alpha; beta,gamma
reverse=ammag
total=39999.25
n0=2 2.5 2 Long
n1=-4 -3.5 FFFFFFFC Long
n2=40000 40000.2 9C40 Long
err=13 Type mismatch
err=9 Subscript out of range
Go on?
yes=6
Again?
cancel=2'
got=$(head -n "$(wc -l <<<"$expected")" <<<"$out")
[ "$got" = "$expected" ] || { echo "functions.vbs printed otherwise:"; diff <(echo "$expected") <(echo "$got"); exit 1; } >&2

# WScript in both languages: the words after -- as arguments, Echo, a field's data that the
# host padded with NULs echoed whole (a NUL is a blank), e.number or Err.Number of a failing
# member with the name it was asked for, a box's text, and WScript.Quit 3 as the status.
cat >"$work/talk.js" <<'JS'
WScript.Echo("args:", WScript.Arguments.Count(), WScript.Arguments(0), WScript.Arguments.Item(1));
WScript.Echo("[" + Telnet.HostFields("R7C41").Data + "]");
try { Telnet.HostFields("R99C99"); } catch (e) { WScript.Echo("number:", e.number, e.description); }
try { Telnet.SendKeyz("x"); } catch (e) { WScript.Echo("number:", e.number, e.message); }
WScript.StdErr.WriteLine("to standard error");
WScript.Quit(3);
WScript.Echo("after quit");
JS
cat >"$work/talk.vbs" <<'VBS'
WScript.Echo "args:", WScript.Arguments.Count, WScript.Arguments(0), WScript.Arguments.Item(1)
WScript.Echo "[" & Telnet.HostFields("R7C41").Data & "]"
On Error Resume Next
Set f = Telnet.HostFields("R99C99")
WScript.Echo "number:", Err.Number, Err.Description
On Error GoTo 0
MsgBox "box[" & Telnet.HostFields("R7C41").Data & "]"
WScript.StdErr.WriteLine "to standard error"
WScript.Quit 3
WScript.Echo "after quit"
VBS
nil='Can not create ActiveShell for nil (HostFields("R99C99"): no such field)'
for script in talk.js talk.vbs; do
  status=0
  "$runscript" --timeout 10000 "$work/$script" "127.0.0.1:$port" -- one "two words" >"$work/out" 2>"$work/err" || status=$?
  cat "$work/out" "$work/err"
  [ "$status" = 3 ] || { echo "$script ended with status $status, not its Quit's 3" >&2; exit 1; }
  if [ "$script" = talk.js ]; then
    expected="args: 2 one two words
[          ]
number: -2147352567 $nil
number: -2146827850 Object doesn't support this property or method: 'SendKeyz'"
  else
    expected="args: 2 one two words
[          ]
number: -2147352567 $nil
box[          ]"
  fi
  got=$(head -n 4 "$work/out")
  [ "$got" = "$expected" ] || { echo "$script printed otherwise:"; diff <(echo "$expected") <(echo "$got"); exit 1; } >&2
  ! grep -qP '\x00' "$work/out" || { echo "$script wrote a NUL" >&2; exit 1; }
  ! grep -q "after quit" "$work/out" || { echo "$script ran on after its Quit" >&2; exit 1; }
  grep -qx "to standard error" "$work/err" || { echo "$script wrote nothing to standard error" >&2; exit 1; }
  grep -q ' Sign On ' "$work/out" || { echo "$script printed no screen" >&2; exit 1; }
done

# A Dictionary from ActiveXObject (JScript) and CreateObject (VBScript), the same class,
# filled from the screen.
cat >"$work/dictionary.js" <<'JS'
var d = new ActiveXObject("Scripting.Dictionary");
d.Add("system", Telnet.ScreenRow(3).substr(40, 4));
d.Add("terminal", Telnet.ScreenRow(4).substr(40, 8));
WScript.Echo(d.Count, d.Item("system"), d("terminal"), d.Exists("user"), new VBArray(d.Keys()).toArray().join(","));
JS
cat >"$work/dictionary.vbs" <<'VBS'
Set d = CreateObject("Scripting.Dictionary")
d.Add "system", Mid(Telnet.ScreenRow(3), 41, 4)
d.Add "terminal", Mid(Telnet.ScreenRow(4), 41, 8)
WScript.Echo d.Count, d.Item("system"), d("terminal"), d.Exists("user"), Join(d.Keys, ",")
VBS
for script in dictionary.js dictionary.vbs; do
  out=$("$runscript" --timeout 10000 "$work/$script" "127.0.0.1:$port")
  echo "$out" | head -n 1
  # The demo host numbers its terminals by connection; False is written as 0.
  grep -qxE "2 DEMO DEMO[0-9]{4} 0 system,terminal" <<<"$(head -n 1 <<<"$out")" ||
    { echo "$script printed '$(head -n 1 <<<"$out")'" >&2; exit 1; }
done

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# --timeout bounds the whole run: a loop that never waits and a wait that would outlast it
# end soon after the time, with status 1 and the stop named; the screen is printed after the
# stop as after any end. "Soon" leaves a few seconds for a sanitized process to start and end
# on a loaded machine, still far below the minute the wait would take unstopped.
printf 'while (true) {}\n' >"$work/loop.js"
printf 'Do : Loop\n' >"$work/loop.vbs"
printf 'OrvSync.WaitFor "never shown", 60000\nWScript.Echo "after the wait"\n' >"$work/wait.vbs"
for script in loop.js loop.vbs wait.vbs; do
  status=0
  start=$(now_ms)
  "$runscript" --timeout 2000 "$work/$script" "127.0.0.1:$port" >"$work/out" 2>"$work/err" || status=$?
  spent=$(( $(now_ms) - start ))
  cat "$work/err"
  [ "$status" = 1 ] || { echo "$script ended with status $status" >&2; exit 1; }
  grep -qx "Script stopped after 2000 ms" "$work/err" || { echo "$script was not stopped" >&2; exit 1; }
  [ "$spent" -lt 5000 ] || { echo "$script took $spent ms for a time-out of 2000" >&2; exit 1; }
  grep -q ' Sign On ' "$work/out" || { echo "$script printed no screen after the stop" >&2; exit 1; }
  ! grep -q "after the wait" "$work/out" || { echo "$script ran on after the stop" >&2; exit 1; }
done

# Ctrl+C (SIGINT) stops a running script the same way and says so.
printf 'WScript.Echo("running");\nwhile (true) {}\n' >"$work/busy.js"
printf 'WScript.Echo "running"\nDo : Loop\n' >"$work/busy.vbs"
for script in busy.js busy.vbs; do
  status=0
  "$runscript" --timeout 60000 "$work/$script" "127.0.0.1:$port" >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 200); do grep -q running "$work/out" 2>/dev/null && break; sleep 0.05; done
  start=$(now_ms)
  kill -INT "$pid"
  wait "$pid" || status=$?
  spent=$(( $(now_ms) - start ))
  cat "$work/err"
  [ "$status" = 1 ] || { echo "$script ended with status $status after Ctrl+C" >&2; exit 1; }
  grep -qx "Script stopped by Ctrl+C" "$work/err" || { echo "$script did not say Ctrl+C stopped it" >&2; exit 1; }
  [ "$spent" -lt 3000 ] || { echo "$script took $spent ms to stop after Ctrl+C" >&2; exit 1; }
done

# A JScript string doubled 31 times would pass the engine's 2^31 characters and crash it: the
# run is stopped at its memory limit with an error instead.
printf 'var s = "x";\nfor (var i = 0; i < 31; i++) s += s;\nWScript.Echo(s.length);\n' >"$work/grow.js"
status=0
"$runscript" --timeout 120000 "$work/grow.js" "127.0.0.1:$port" >"$work/out" 2>"$work/err" || status=$?
cat "$work/err"
[ "$status" = 1 ] || { echo "grow.js ended with status $status" >&2; exit 1; }
grep -qx "Out of memory: the script took more than 256 MiB" "$work/err" || { echo "grow.js was not stopped at its limit" >&2; exit 1; }

# A FILE that cannot be read names the reason; --aid-keys lists the keys from the one table.
status=0
err=$("$runscript" "$work/missing.js" "127.0.0.1:$port" 2>&1) || status=$?
[ "$status" = 2 ] && [ "$err" = "runscript: cannot read $work/missing.js: No such file or directory" ] ||
  { echo "a missing FILE gave status $status: $err" >&2; exit 1; }
keys=$("$runscript" --aid-keys)
for row in "| 0 | none (sends nothing) | yes | yes |" "| 8 | PF4 | yes | yes |" "| 33 | PGUP | - | yes |" \
           "| 40 | SELECTORPENATTN | yes | - |"; do
  grep -qxF "$row" <<<"$keys" || { echo "--aid-keys lacks '$row'" >&2; exit 1; }
done
