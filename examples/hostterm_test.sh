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

png_size() {
    python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
print("%dx%d" % struct.unpack(">II", data[16:24]))' "$1"
}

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

start_demo 3270
out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$hostterm" --timeout 10000 \
      --keys 'joe{TAB}demo{ENTER}' "127.0.0.1:$port")
[ "$out" = "No display available: writing the screen to hostterm.png" ] || { echo "unexpected output: $out" >&2; exit 1; }
[ "$(png_size "$work/hostterm.png")" = 980x560 ] || { echo "no picture without a display" >&2; exit 1; }

# A failing connection is an error with its text.
if "$hostterm" --timeout 2000 --screenshot "$work/none.png" 127.0.0.1:1 2>"$work/err"; then
    echo "a refused connection ended with status 0" >&2; exit 1
fi
grep -q '^hostterm: ' "$work/err" || { echo "no error text" >&2; exit 1; }
echo ok
