#!/usr/bin/env bash
# orvcom against the test module, with a registry of its own: registration, creation by
# ProgID, calls by name, events, failures with their codes, and unregistration.
#   orvcom_test.sh ORVCOM MODULE
set -euo pipefail
orvcom=$1
module=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
registry=$work/registry
com() { "$orvcom" --registry "$registry" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

com register "$module"
grep -q 'CounterLib.Counter' "$registry" || fail "the ProgID was not registered"
grep -qF "@=\"$(realpath "$module")\"" "$registry" || fail "the module's full path was not registered"

out=$(com classes)
echo "$out"
grep -q '^CounterLib.Counter {3B7A1C54-8E2D-4F6A-9C1B-5D4E3F2A1B60} Counter Object$' <<<"$out" || fail "classes"

out=$(com members CounterLib.Counter)
echo "$out"
grep -qx 'method Add(Step)' <<<"$out" || fail "members: Add"
grep -qx 'put Value(Value)' <<<"$out" || fail "members: the put of Value"
grep -qx 'event method Asking(Question, ref Vote)' <<<"$out" || fail "members: the event Asking"

out=$(com --events CounterLib.Counter 'Value=4' 'Add(3)' 'AddFromThread(-10)' 'Value' \
        'Greeter.Greet("Ann")' 'Greeter.Item("R1C2")' 'wait(10)' 'Ask("Tea?")')
echo "$out"
expected='Changed(7)
7
Changed(-3)
-3
-3
Hello, Ann
item R1C2
Asking("Tea?", 0)
0'
[ "$out" = "$expected" ] || fail "the steps printed something else"

# Failures: the code, the source and the description, and status 1.
expect_failure() {
  local code=$1 text=$2
  shift 2
  local err status=0
  err=$(com "$@" 2>&1 >/dev/null) || status=$?
  echo "$err"
  [ "$status" -eq 1 ] || fail "$* exited with $status"
  grep -q "error $code" <<<"$err" || fail "$* did not fail with $code"
  grep -q "$text" <<<"$err" || fail "$* did not say: $text"
}
expect_failure 0x800401F3 'Invalid class string' CounterLib.Nothing Value
expect_failure 0x80040154 'Class not registered' '{00000000-1111-2222-3333-444444444444}' Value
expect_failure 0x8000FFFF 'description: Out of beans' CounterLib.Counter 'Fail("Out of beans")'
expect_failure 0x8000FFFF 'source: CounterLib.Counter' CounterLib.Counter 'Fail("x")'
expect_failure 0x80020006 'Unknown name' CounterLib.Counter 'Nonsense'
expect_failure 0x80070057 'a value' CounterLib.Counter 'Value=banana'

# A class the module's registration does not name: no factory serves it.
cp "$registry" "$work/clean"
printf '\n[CLSID\\{00000000-1111-2222-3333-555555555555}\\InprocServer32]\n@="%s"\n' "$(realpath "$module")" >>"$registry"
expect_failure 0x80040111 'ClassFactory cannot supply' '{00000000-1111-2222-3333-555555555555}' Value

# A damaged registry is refused with its fault and left as it is.
printf 'junk\n' >>"$registry"
cp "$registry" "$work/damaged"
expect_failure 0x80004005 'is damaged' CounterLib.Counter Value
cmp -s "$registry" "$work/damaged" || fail "the damaged registry was changed"
cp "$work/clean" "$registry"

com unregister "$module"
if grep -qi -e 'CounterLib' -e '3B7A1C5' -e "$(basename "$module")" "$registry"; then
  cat "$registry"
  fail "unregister left entries of the module"
fi
echo "orvcom: all steps passed"
