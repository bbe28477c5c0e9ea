#!/usr/bin/env bash
# hostscreen --templates on the demo hosts: the sign-on, menu and customer-list templates are
# chosen, a screen without template says so, and on 3270 every value of a template's document is
# the text that s3270 shows at that template area's row and columns, and the customer list's
# rows hold the numbers and names s3270 shows.
#   hostscreen_templates_test.sh HOSTSCREEN SOURCE_DIR
set -euo pipefail
hostscreen=$1
source_dir=$2
templates="$source_dir/resources/demo/templates"
source "$source_dir/examples/demo_host.sh"
end_children_with_script

keys=(--keys 'joe{TAB}demo{ENTER}' --keys '1{ENTER}')
for type in 3270 5250; do
    start_demo "$type"
    out=$("$hostscreen" --type "$type" --templates "$templates" --timeout 10000 "${keys[@]}" "127.0.0.1:$port")
    stop_demo
    echo "$out"
    for line in 'template: SignOn' 'template: Menu' 'template: Customers'; do
        grep -qx "$line" <<<"$out" || { echo "$type: no line \"$line\"" >&2; exit 1; }
    done
    [ "$type" = 3270 ] && hostscreen_out=$out
done

# Without the menu's template its screen has none.
partial=$(mktemp -d)
scratch+=("$partial")
cp "$templates/SignOn.xtp" "$partial/"
start_demo 3270
out=$("$hostscreen" --templates "$partial" --timeout 10000 --keys 'joe{TAB}demo{ENTER}' "127.0.0.1:$port")
stop_demo
grep -qx 'template: none' <<<"$out" || { echo "no line \"template: none\"" >&2; exit 1; }

# A folder whose rules do not parse ends the run at the first screen, naming the file.
broken=$(mktemp -d)
scratch+=("$broken")
printf '<xml-template><rule><match text="x"></rule></xml-template>' >"$broken/Bad.xtp"
start_demo 3270
status=0
err=$("$hostscreen" --templates "$broken" --timeout 10000 "127.0.0.1:$port" 2>&1 >/dev/null) || status=$?
stop_demo
[ "$status" = 1 ] && grep -q "Bad.xtp" <<<"$err" || { echo "a broken rule file: status $status, \"$err\"" >&2; exit 1; }

# A broken folder ends the run with status 1, each fault on standard error naming its file (and
# the element and attribute): a folder that is not there, a template with top="abc", one cut in
# half, one that cannot be read, and a rule whose text is no expression.
bad_folder() {
    local folder
    folder=$(mktemp -d)
    scratch+=("$folder")
    cp "$templates"/*.xtp "$folder/"
    echo "$folder"
}
top=$(bad_folder)
sed -i '0,/top="[0-9]*"/s//top="abc"/' "$top/Menu.xtp"
cut=$(bad_folder)
head -c 300 "$templates/Menu.xtp" >"$cut/Menu.xtp"
unreadable=$(bad_folder)
ln -s "$unreadable/Gone.xtp" "$unreadable/Menu.xtp.link.xtp"
expression=$(bad_folder)
printf '<xml-template><rule><match text="(" row="1" col="1" len="5"/></rule><areas/></xml-template>' \
    >"$expression/Aaa.xtp"
cases=(
    "$top/missing|$top/missing: no such folder"
    "$top|$top/Menu.xtp: element \"area\" attribute \"top\": \"abc\""
    "$cut|$cut/Menu.xtp: XML error"
    "$unreadable|$unreadable/Menu.xtp.link.xtp: cannot be read"
    "$expression|$expression/Aaa.xtp: template rules: \"(\""
)
start_demo 3270
for case in "${cases[@]}"; do
    folder=${case%%|*}
    says=${case#*|}
    status=0
    err=$("$hostscreen" --templates "$folder" --timeout 10000 "127.0.0.1:$port" 2>&1 >/dev/null) || status=$?
    [ "$status" = 1 ] && grep -qF "hostscreen: templates: $says" <<<"$err" ||
        { echo "templates $folder: status $status, \"$err\", not \"$says\"" >&2; exit 1; }
done
stop_demo

# A fresh host, so that s3270 gets the terminal name hostscreen got.
start_demo 3270
ascii=$(printf '%s\n' "Connect(127.0.0.1:$port)" 'Wait(10,InputField)' 'Ascii()' 'String("joe")' 'Tab()' \
    'String("demo")' 'Enter()' 'Wait(10,InputField)' 'Ascii()' 'String("1")' 'Enter()' 'Wait(10,InputField)' \
    'Ascii()' 'Disconnect()' | s3270)
stop_demo

HOSTSCREEN_OUT=$hostscreen_out S3270_OUT=$ascii python3 - "$templates" <<'PY'
import os, re, sys
import xml.etree.ElementTree as ET

screens, rows = [], []
for line in os.environ["S3270_OUT"].splitlines():
    if line.startswith("data: "):
        rows.append(line[6:])
    elif rows:
        screens.append(rows)
        rows = []
documents = re.findall(r"^template: (\w+)\n(<Screen .*)$", os.environ["HOSTSCREEN_OUT"], re.M)
if len(screens) != 3 or [name for name, _ in documents[:2]] != ["SignOn", "Menu"]:
    sys.exit(f"expected two s3270 screens and the SignOn and Menu documents: {len(screens)}, {documents}")
for (name, document), screen in zip(documents[:2], screens[:2]):
    template = ET.parse(os.path.join(sys.argv[1], name + ".xtp")).getroot()
    areas = sorted(template.iter("area"), key=lambda a: (int(a.get("top")), int(a.get("left"))))
    expected = []
    for area in areas:
        if area.get("type") not in ("Value", "Var"):
            continue
        row, left, right = int(area.get("top")), int(area.get("left")), int(area.get("right"))
        text = screen[row - 1][left - 1:right].strip()
        if text:
            expected.append(text)
    got = [t.strip() for t in ET.fromstring(document).itertext() if t.strip()]
    if got != expected:
        sys.exit(f"{name}: the document holds {got}, s3270 shows {expected}")
    print(f"{name}: {len(got)} values as s3270 shows them")

customers = [(c.findtext("Number"), c.findtext("Name")) for c in ET.fromstring(documents[2][1]).iter("Customer")]
shown = [m.groups() for m in (re.match(r"\s*(\d{5})\s+(\S.*?\S)\s{2,}", row) for row in screens[2]) if m]
if not customers or customers != shown:
    sys.exit(f"Customers: the document lists {customers}, s3270 shows {shown}")
print(f"Customers: {len(customers)} customers as s3270 shows them")
PY
