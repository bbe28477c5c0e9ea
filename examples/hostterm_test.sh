#!/usr/bin/env bash
# hostterm against both demo hosts: the window grabbed after sign-on into a PNG of the
# window's size (the 3270 one kept in the build folder for a person to see), then once with
# no display at all, which writes hostterm.png and says so.
set -euo pipefail
hostterm=$1
source_dir=$2
binary_dir=$3
source "$source_dir/examples/demo_host.sh"
work=$(mktemp -d)
trap 'stop_demo; rm -rf "$work"' EXIT

png_size() { python3 "$(dirname "$0")/../tests/support/png.py" size "$1"; }

for kind in 3270 5250; do
    start_demo "$kind"
    picture="$binary_dir/hostterm-signon-$kind.png"
    rm -f "$picture"
    QT_QPA_PLATFORM=offscreen "$hostterm" --type "$kind" --timeout 10000 --screenshot "$picture" "127.0.0.1:$port"
    size=$(png_size "$picture")
    [ "$size" = 980x560 ] || { echo "the $kind picture is $size, not the window's 980x560" >&2; exit 1; }
    stop_demo
    demo_pid=
done

# Named styles come from the --store file: its current style paints the input fields yellow
# (their background too, so the empty fields of the sign-on screen show it).
png_count() { python3 "$(dirname "$0")/../tests/support/png.py" count "$1" "$2"; }
start_demo 3270
cp "$source_dir/tests/data/emulator/hostterm-styles.xml" "$work/styles.xml"
QT_QPA_PLATFORM=offscreen "$hostterm" --timeout 10000 --store "$work/styles.xml" --screenshot "$work/styled.png" \
    "127.0.0.1:$port"
[ "$(png_count "$binary_dir/hostterm-signon-3270.png" ffff00)" -lt "$(png_count "$work/styled.png" ffff00)" ] ||
    { echo "the stored style did not paint the input fields yellow" >&2; exit 1; }
# --style wins over the store's last used style: "[Standard]" paints no yellow fields.
QT_QPA_PLATFORM=offscreen "$hostterm" --timeout 10000 --store "$work/styles.xml" --style "[Standard]" \
    --screenshot "$work/chosen.png" "127.0.0.1:$port" 2>"$work/chosen.err"
# The option is the program's alone: Qt, which has a --style of its own, is not handed it.
if grep -q 'invalid style override' "$work/chosen.err"; then
    cat "$work/chosen.err" >&2
    echo "Qt took --style as its own" >&2; exit 1
fi
[ "$(png_count "$work/chosen.png" ffff00)" -lt "$(png_count "$work/styled.png" ffff00)" ] ||
    { echo "--style did not win over the store's last used style" >&2; exit 1; }
# A stored style whose numbers stand at the integer limit: hostterm starts with it, draws the
# window, and reading the store leaves its bytes as they were.
printf '%s\r\n' '<?xml version="1.0" encoding="ISO-8859-1"?>' \
    '<ORVANE><ScreenStyles MRUName="Wide"><ScreenStyle Id="5B0C1D2E-3F40-4152-8364-758697A8B9CA" Name="Wide">' \
    '<General><Font Mono="-1" Auto="0" Size="2147483647" ChSpacing="2147483647" Name="Courier New"/></General>' \
    '</ScreenStyle></ScreenStyles></ORVANE>' >"$work/hostile.xml"
cp "$work/hostile.xml" "$work/hostile.before"
QT_QPA_PLATFORM=offscreen "$hostterm" --timeout 10000 --store "$work/hostile.xml" --screenshot "$work/hostile.png" \
    "127.0.0.1:$port" || { echo "hostterm did not run with a hostile style" >&2; exit 1; }
[ "$(png_size "$work/hostile.png")" = 980x560 ] || { echo "no window picture with a hostile style" >&2; exit 1; }
cmp -s "$work/hostile.xml" "$work/hostile.before" || { echo "reading the style store rewrote it" >&2; exit 1; }
stop_demo
demo_pid=

start_demo 3270
out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$hostterm" --timeout 10000 \
      --keys 'joe{TAB}demo{ENTER}' "127.0.0.1:$port")
[ "$out" = "No display available: writing the screen to hostterm.png" ] || { echo "unexpected output: $out" >&2; exit 1; }
[ "$(png_size "$work/hostterm.png")" = 980x560 ] || { echo "no picture without a display" >&2; exit 1; }
# With --screenshot the message names that file, the one written.
rm "$work/hostterm.png"
out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$hostterm" --timeout 10000 \
      --screenshot "$work/named.png" "127.0.0.1:$port")
[ "$out" = "No display available: writing the screen to $work/named.png" ] || { echo "unexpected output: $out" >&2; exit 1; }
[ -s "$work/named.png" ] && [ ! -e "$work/hostterm.png" ] || { echo "the picture went elsewhere: $(ls "$work")" >&2; exit 1; }

# --show transfer: the picture is the "File Transfer Settings" dialog's, over a 3270 session
# only; an unknown form is a usage error.
QT_QPA_PLATFORM=offscreen "$hostterm" --timeout 10000 --show transfer --screenshot "$binary_dir/hostterm-transfer.png" \
    "127.0.0.1:$port"
[ "$(png_size "$binary_dir/hostterm-transfer.png")" = 496x367 ] || { echo "no settings dialog picture" >&2; exit 1; }
status=0
"$hostterm" --show nothing 127.0.0.1:1 2>/dev/null || status=$?
[ "$status" = 2 ] || { echo "an unknown --show ended with $status, not 2" >&2; exit 1; }

# A failing connection is an error with its text.
if "$hostterm" --timeout 2000 --screenshot "$work/none.png" 127.0.0.1:1 2>"$work/err"; then
    echo "a refused connection ended with status 0" >&2; exit 1
fi
grep -q '^hostterm: ' "$work/err" || { echo "no error text" >&2; exit 1; }
stop_demo
demo_pid=

# Recorded screens played by the XML virtual host: the sign-on is drawn (its white "DEMO"), and
# --show pictures the editor asked for instead of the window.
QT_QPA_PLATFORM=offscreen "$hostterm" --type xmlvirtual --timeout 10000 --screenshot "$work/played.png" \
    "$source_dir/resources/demo/screens/001.xml"
[ "$(png_size "$work/played.png")" = 980x560 ] || { echo "no picture of the played screen" >&2; exit 1; }
[ "$(png_count "$work/played.png" ffffff)" -gt 50 ] || { echo "the played screen is empty" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen "$hostterm" --type xmlvirtual --timeout 10000 --show xmlvirtual \
    --screenshot "$binary_dir/hostterm-show-xmlvirtual.png" "$source_dir/resources/demo/screens/001.xml"
[ "$(png_size "$binary_dir/hostterm-show-xmlvirtual.png")" != 980x560 ] || { echo "the window, not the editor" >&2; exit 1; }
start_demo 3270
QT_QPA_PLATFORM=offscreen "$hostterm" --timeout 10000 --show hotspots --screenshot "$binary_dir/hostterm-show-hotspots.png" \
    "127.0.0.1:$port"
[ "$(png_size "$binary_dir/hostterm-show-hotspots.png")" != 980x560 ] || { echo "the window, not the editor" >&2; exit 1; }
stop_demo
demo_pid=
# An unknown editor, or the virtual host's editor without one, is a usage error.
for args in "--show nothing 127.0.0.1:1" "--show xmlvirtual 127.0.0.1:1" "--type xmlvirtual --keys x a.xml"; do
    status=0
    # shellcheck disable=SC2086
    "$hostterm" $args 2>/dev/null || status=$?
    [ "$status" = 2 ] || { echo "hostterm $args ended with $status, not 2" >&2; exit 1; }
done
echo ok
