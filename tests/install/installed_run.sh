#!/usr/bin/env bash
# The part of install_test.sh that runs with the source and build trees hidden: the installed
# programs and library against the demo host, a user's program built against the prefix, COM
# registration of the installed library, and the desktop entries' commands.
#   installed_run.sh PREFIX LIBDIR COPY WORK SOURCE_DIR BUILD_DIR
# COPY holds what the test needs of the source tree (the demo host, examples/outside).
set -euo pipefail
prefix=$1
libdir=$2
source_dir=$3
work=$4
hidden_source=$5
hidden_build=$6
fail() { echo "FAIL: $*" >&2; exit 1; }

for tree in "$hidden_source" "$hidden_build"; do
  [ -z "$(ls -A "$tree")" ] || fail "$tree is not hidden"
done
source "$source_dir/examples/demo_host.sh"
source "$source_dir/tests/support/x_window.sh"
end_children_with_script
start_demo 3270
bin=$prefix/bin
# Settings and the per-user files of the programs go to the test's folder.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data

# A program built with pkg-config's flags alone: a Qt program with a widget of the library.
cat >"$work/widget.cpp" <<'CPP'
#include <QApplication>
#include <cstdio>
#include "emulator/qt/OrvScreen.h"
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orv::TOrvScreen screen;
    std::printf("screen page %d\n", screen.DisplayCodePage());
    return 0;
}
CPP
export PKG_CONFIG_PATH=$libdir/pkgconfig
# It compiles while the outside project is built. (Outside the system's library folders a
# program names the prefix's as its run path.)
# shellcheck disable=SC2046
g++ -std=c++20 -fPIC -o "$work/widget" "$work/widget.cpp" $(pkg-config --cflags --libs orvlib) -Wl,-rpath,"$libdir" &
widget_build=$!

# The installed hostscreen signs on.
out=$("$bin/hostscreen" --timeout 10000 --keys 'joe{TAB}demo{ENTER}' "127.0.0.1:$port")
echo "$out"
for want in 'Sign On' 'Main Menu' 'Signed on as JOE'; do
  grep -qF "$want" <<<"$out" || fail "hostscreen: no '$want'"
done

# The installed demo model, played by the installed hostscreen as a host.
out=$("$bin/hostscreen" --type virtual --timeout 10000 --keys 'joe@Tdemo@E' "$prefix/share/orvane/demo/models/demo.hsv")
grep -qF 'Main Menu' <<<"$out" || fail "the installed demo model did not play: $out"

# A program of its own, built by CMake against the installed package.
cmake -S "$source_dir/examples/outside" -B "$work/outside" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/outside.log" 2>&1 || { cat "$work/outside.log"; fail "configuring outside"; }
cmake --build "$work/outside" >>"$work/outside.log" 2>&1 || { cat "$work/outside.log"; fail "building outside"; }
out=$("$work/outside/firstscreen" "127.0.0.1:$port")
echo "$out"
grep -qF 'Sign On' <<<"$out" || fail "firstscreen printed no sign-on screen"
if "$work/outside/firstscreen" 2>/dev/null; then fail "firstscreen without a host ended with 0"; fi

wait "$widget_build" || fail "a program does not build with pkg-config's flags"
out=$(QT_QPA_PLATFORM=offscreen "$work/widget") || fail "the pkg-config program failed: $out"
grep -q '^screen page [0-9]' <<<"$out" || fail "the pkg-config program printed '$out'"

# printfile links liborvcore.so alone and prints through the Qt half it loads from beside it.
mkdir "$work/pdf"
pdf=$(QT_QPA_PLATFORM=offscreen "$bin/printfile" --folder "$work/pdf" --scs "$source_dir/tests/data/print/longline.scs") ||
  fail "printfile --folder: $pdf"
pdftotext -layout "$pdf" - | grep -q "A LINE OF SEVENTY CHARACTERS" || fail "the PDF lacks the job's text"

# COM registration: the installed library's path goes into a registry of the test's own, and a
# script's CreateObject makes its control then, and not before.
export ORV_REGISTRY=$work/registry
cat >"$work/create.vbs" <<'VBS'
Set c = CreateObject("OrvLib.ORV3270X")
c.Host = "host.example"
MsgBox TypeName(c) & " " & c.Host
VBS
out=$("$bin/runscript" --timeout 10000 "$work/create.vbs" "127.0.0.1:$port" 2>&1) &&
  fail "CreateObject made a control before the library was registered: $out"
grep -q "can't create object" <<<"$out" || fail "the unregistered CreateObject failed otherwise: $out"
"$bin/orvcom" register "$libdir/liborvlib.so" || fail "orvcom register"
grep -qF "@=\"$(realpath "$libdir/liborvlib.so")\"" "$ORV_REGISTRY" || fail "the registry does not name the installed library"
out=$("$bin/runscript" --timeout 10000 "$work/create.vbs" "127.0.0.1:$port")
echo "$out"
grep -qx 'IORV3270X host.example' <<<"$out" || fail "the script's control was not made"

# The desktop entries' commands, as the menu runs them, open their windows.
window_of() {
  local title=$1 entry=$2 command
  command=$(sed -n 's/^Exec=//p' "$prefix/share/applications/orvane-$entry.desktop")
  # shellcheck disable=SC2086
  x_window_opens "$title" env PATH="$bin:$PATH" $command ||
    fail "the desktop entry of $entry opened no window \"$title\""
}
window_of "Orvane Kilnex 3.5" kilnex
window_of "Connection Setting" hostterm
echo "installed tree ok: $prefix"
