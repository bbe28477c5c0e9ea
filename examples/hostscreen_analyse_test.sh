#!/usr/bin/env bash
# hostscreen --analyse on the demo's sign-on, menu and customer list, from the recorded screens
# and live from the demo hosts: the proposals saved and the documents printed are the golden
# ones (tests/data/templates/proposals/SOURCE/), xmllint accepts them, and a second run with
# --templates on the same screens chooses the proposals and prints the same documents.
#   hostscreen_analyse_test.sh HOSTSCREEN SOURCE_DIR [--update]
set -euo pipefail
hostscreen=$1
source_dir=$2
update=${3:-}
golden="$source_dir/tests/data/templates/proposals"
source "$source_dir/examples/demo_host.sh"
end_children_with_script

work=$(mktemp -d)
scratch+=("$work")
keys=(--keys 'joe{TAB}demo{ENTER}' --keys '1{ENTER}')
documents() { grep -A1 '^template: ' | grep -v '^--$' || true; }

# SOURCE OPTION...: runs hostscreen with --analyse, then --templates, over one folder.
check() {
    local source=$1
    shift
    local dir="$work/$source"
    local first second
    first=$(run "$@" --analyse "$dir" | documents)
    second=$(run "$@" --templates "$dir" | documents)
    [ "$(ls "$dir" | wc -l)" = 3 ] || { echo "$source: $(ls "$dir" | wc -l) proposals saved, not 3" >&2; exit 1; }
    [ "$first" = "$second" ] || { printf '%s: the chosen proposals print\n%s\nnot\n%s\n' "$source" "$second" "$first" >&2; exit 1; }
    for file in "$dir"/*.xtp; do xmllint --noout "$file"; done
    while IFS= read -r line; do
        case $line in
            '<Screen '*) printf '<?xml version="1.0" encoding="ISO-8859-1"?>%s' "$line" | xmllint --noout - ;;
        esac
    done <<<"$first"
    if [ "$update" = --update ]; then
        rm -rf "${golden:?}/$source"
        mkdir -p "$golden/$source"
        cp "$dir"/*.xtp "$golden/$source/"
        printf '%s\n' "$first" >"$golden/$source/documents.txt"
        return
    fi
    diff <(printf '%s\n' "$first") "$golden/$source/documents.txt" || { echo "$source: documents differ" >&2; exit 1; }
    for file in "$golden/$source"/*.xtp; do
        cmp "$file" "$dir/$(basename "$file")" || { echo "$source: $(basename "$file") differs" >&2; exit 1; }
    done
    echo "$source: 3 proposals as golden, chosen again with the same documents"
}

run() { "$hostscreen" --timeout 10000 "$@"; }

check recorded --type xmlvirtual --keys '{PF8}' --keys '{PF8}' "$source_dir/resources/demo/screens/001.xml"
for type in 3270 5250; do
    # A new demo host per run, so that both runs get the same terminal name.
    start_demo "$type"
    first=$(run --type "$type" "${keys[@]}" --analyse "$work/$type" "127.0.0.1:$port" | documents)
    stop_demo
    start_demo "$type"
    second=$(run --type "$type" "${keys[@]}" --templates "$work/$type" "127.0.0.1:$port" | documents)
    stop_demo
    [ "$first" = "$second" ] || { printf '%s: the chosen proposals print\n%s\nnot\n%s\n' "$type" "$second" "$first" >&2; exit 1; }
    golden_source=$type
    [ "$type" = 5250 ] && golden_source=recorded
    if [ "$update" = --update ] && [ "$type" = 3270 ]; then
        rm -rf "${golden:?}/3270"
        mkdir -p "$golden/3270"
        cp "$work/3270"/*.xtp "$golden/3270/"
        printf '%s\n' "$first" >"$golden/3270/documents.txt"
    fi
    diff <(printf '%s\n' "$first") "$golden/$golden_source/documents.txt" ||
        { echo "$type: documents differ from $golden_source" >&2; exit 1; }
    for file in "$golden/$golden_source"/*.xtp; do
        cmp "$file" "$work/$type/$(basename "$file")" || { echo "$type: $(basename "$file") differs" >&2; exit 1; }
    done
    for file in "$work/$type"/*.xtp; do xmllint --noout "$file"; done
    echo "$type: proposals as golden ($golden_source), chosen again with the same documents"
done

# A screen that a proposal already fits is not proposed again; a taken name gets a number.
run --type xmlvirtual --analyse "$work/recorded" "$source_dir/resources/demo/screens/001.xml" >/dev/null
[ "$(ls "$work/recorded" | wc -l)" = 3 ] || { echo "a fitting screen was proposed again" >&2; exit 1; }
mkdir "$work/taken"
: >"$work/taken/[DEMO].[Sign On].xtp"
out=$(run --type xmlvirtual --analyse "$work/taken" "$source_dir/resources/demo/screens/001.xml" | documents)
[ -s "$work/taken/[DEMO].[Sign On](2).xtp" ] && [ ! -s "$work/taken/[DEMO].[Sign On].xtp" ] ||
    { echo "a taken name: $(ls "$work/taken")" >&2; exit 1; }
grep -qx 'template: \[DEMO\].\[Sign On\](2)' <<<"$out" || { echo "a taken name prints $out" >&2; exit 1; }
echo "a fitting screen is left alone; a taken name gets (2)"
